/*
 * Builds a mask out of the affectors that one relationship type ties to an object, along with a
 * velocity and an object id per voxel. The solve step fetches or makes the fields, lays them out
 * alike and hands them to buildRelationshipMask, which gathers the affectors, stamps their volumes
 * as distances and, for the density type, turns those distances into a 0 to 1 step. The stamping
 * has to come first, because the step is derived from the sign and size of the stamped distance.
 * The parameter description names the options these methods read, and its relationship menu is
 * filled at run time from the registered data types.
 */
#include "GAS_BuildRelationshipMask.h"

#include "GU_SDF.h"
#include "PRM_ChoiceList.h"
#include "PRM_Default.h"
#include "PRM_Name.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DataFactory.h"
#include "SIM_DopDescription.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_IndexField.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_Position.h"
#include "SIM_RawField.h"
#include "SIM_RawIndexField.h"
#include "SIM_SDF.h"
#include "SIM_ScalarField.h"
#include "SIM_VectorField.h"
#include "UT_DMatrix4.h"
#include "UT_Interrupt.h"
#include "UT_StringArray.h"
#include "UT_VoxelArrayIterator.h"
#include "gasAffectorVolumes.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

GAS_BuildRelationshipMask::GAS_BuildRelationshipMask(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_BuildRelationshipMask::~GAS_BuildRelationshipMask() {}

bool
GAS_BuildRelationshipMask::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time, SIM_Time)
{
    SIM_ScalarField *reference = getScalarField(obj, "field");
    SIM_ScalarField *mask = getOrCreateScalarField(obj, "relationshipmask");
    SIM_VectorField *velocity = getOrCreateVectorField(obj, "relationshipvel");
    SIM_IndexField *index = getOrCreateIndexField(obj, "index");
    if (!mask)
        return false;
    // The mask takes its layout from the reference first, since the velocity and index fields then
    // copy theirs from the mask. Matching them earlier would give them the mask's old layout.
    matchField(mask, reference);
    matchField(velocity, mask);
    matchField(index, mask);
    buildRelationshipMask(obj, mask, velocity, index);
    return true;
}

void
GAS_BuildRelationshipMask::buildRelationshipMask(SIM_Object *obj, SIM_ScalarField *mask,
                                                 SIM_VectorField *velocity,
                                                 SIM_IndexField *index)
{
    const bool usepoint = getOptions().getOptionB("usepointvelocity");
    const bool usevolume = getOptions().getOptionB("usevolumevelocity");
    UT_String type;
    getOptions().getOptionS("relationship", type);
    // Only affectors joined by the chosen relationship type are collected. An unset option is
    // passed as an empty string, not as a null pointer.
    SIM_ObjectArray affectors;
    obj->getAffectors(affectors, type.nonNullBuffer());

    // Fill distance handed to the stamping. Without a bandwidth it is so large that it acts as
    // "far outside" at ordinary scene sizes.
    float fill = 1e15f;
    if (getOptions().getOptionB("usebandwidth"))
    {
        // The bandwidth is counted in voxels and measured along the longest voxel side, so the
        // band is wide enough on every axis. Voxels of 0.1 x 0.1 x 0.2 with a bandwidth of 4 give
        // 4 * 0.2 = 0.8.
        const UT_Vector3 size = mask->getVoxelSize();
        fill = (float)getOptions().getOptionF("bandwidth") *
               std::max(size.x(), std::max(size.y(), size.z()));
    }
    std::vector<const SIM_Object *> list;
    for (unsigned a = 0; a < affectors.entries(); ++a)
        list.push_back(affectors(a));
    gasStampAffectorVolumes(obj, list, mask, velocity, index, fill, false, usevolume, usepoint);
    SIM_RawField *raw = mask->getField();
    UT_VoxelArrayF *voxels = raw->fieldNC();
    // 1 is the position of "density" in the volume type menu below; any other value leaves the
    // signed distances as stamped.
    if (getOptions().getOptionI("volumetype") == 1)
    {
        const float width = mask->getVoxelDiameter();
        if (width > 0)
            raw->convertToHeaviside(width);
        else
        {
            // A mask of no extent has no band to smooth over: the plain
            // step, with its midpoint on the surface.
            UT_VoxelArrayIteratorF vit(voxels);
            for (vit.rewind(); !vit.atEnd(); vit.advance())
            {
                const float d = vit.getValue();
                // Negative distances lie inside: -0.2 becomes 1, 0.3 becomes 0 and exactly 0
                // becomes 0.5.
                vit.setValue(d < 0 ? 1.0f : (d > 0 ? 0.0f : 0.5f));
            }
        }
    }
    // Announced only after the last voxel write, so that whatever depends on the field sees the
    // finished values and not the raw distances.
    mask->handleModification();
    if (velocity)
        velocity->handleModification();
}

// Writes one token and label pair per registered relationship type into the caller's array and
// closes it with an end marker. The texts are copied into a static set, because the engine that
// supplies them is local and is gone when the function returns.
void
GASfillRelationshipMenu(void *, PRM_Name *names, int size, const PRM_SpareData *, PRM_Parm *)
{
    // The end marker needs a slot of its own, so an array without room for it is left untouched.
    if (size <= 0)
        return;
    // The menu outlives the engine it is read from: its texts are kept.
    static std::mutex theLock;
    // A set keeps its nodes in place when more texts are inserted, so pointers handed out by
    // earlier calls stay valid, and a repeated text is stored once. A vector of strings could move
    // them.
    static std::set<std::string> theTexts;
    // Changes the shared set, so it may be called only while theLock is held. A null text is
    // stored as an empty one.
    auto keep = [](const char *s) { return theTexts.insert(s ? s : "").first->c_str(); };
    std::lock_guard<std::mutex> guard(theLock);
    SIM_Engine engine(nullptr);
    UT_StringArray types;
    engine.getDataTypes(types, "SIM_RelationshipData");
    int n = 0;
    // Stops one short of the array's size to keep room for the end marker: with size 10 at most 9
    // types are listed and names[9] ends the menu.
    for (int i = 0; i < (int)types.entries() && n < size - 1; ++i)
    {
        const SIM_DataFactory *factory = engine.getDataFactory(types(i).buffer());
        const SIM_DopDescription *d = factory ? factory->getDopDescription() : nullptr;
        const char *token = keep(types(i).buffer());
        // The type name serves as the label when the type has no factory or no description.
        names[n++].setTokenAndLabel(token, keep(d ? d->getDopEnglish() : types(i).buffer()));
    }
    names[n].setAsListEnd();
}

// Builds the description on the first call and returns the same object afterwards. The names,
// menus and defaults are static because the templates refer to them by address.
const SIM_DopDescription *
GAS_BuildRelationshipMask::getDopDescription()
{
    static PRM_Name theField("field", "Reference Field");
    static PRM_Name theMask("relationshipmask", "Mask Field");
    static PRM_Name theVelocity("relationshipvel", "Velocity Field");
    static PRM_Name theIndex("index", "Index Field");
    static PRM_Name theRelationship("relationship", "Relationship");
    static PRM_Name theUseBand("usebandwidth", "Use Bandwidth");
    static PRM_Name theBand("bandwidth", "Bandwidth");
    static PRM_Name thePoint("usepointvelocity", "Use Point Velocity for Relationships");
    static PRM_Name theVolume("usevolumevelocity", "Use Volume Velocity for Relationships");
    static PRM_Name theVolumeType("volumetype", "Volume Type");
    // The order matters: the option holds the position in this list, and buildRelationshipMask
    // tests for 1, the density entry.
    static PRM_Name theVolumeTypes[] = {PRM_Name("sdf", "Signed Distance Field"),
                                        PRM_Name("density", "Density"), PRM_Name()};
    static PRM_ChoiceList theVolumeTypeMenu(PRM_CHOICELIST_SINGLE, theVolumeTypes);
    static PRM_ChoiceList theRelationshipMenu(PRM_CHOICELIST_SINGLE, GASfillRelationshipMenu);
    // In voxels, not in world units; it has an effect only while "usebandwidth" is on.
    static PRM_Default theBandDefault(4);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theField),
        PRM_Template(PRM_STRING, 1, &theMask),
        PRM_Template(PRM_STRING, 1, &theVelocity),
        PRM_Template(PRM_STRING, 1, &theIndex),
        PRM_Template(PRM_STRING, 1, &theRelationship, nullptr, &theRelationshipMenu),
        PRM_Template(PRM_TOGGLE, 1, &theUseBand, PRMzeroDefaults),
        PRM_Template(PRM_FLT_J, 1, &theBand, &theBandDefault),
        PRM_Template(PRM_TOGGLE, 1, &thePoint),
        PRM_Template(PRM_TOGGLE, 1, &theVolume),
        PRM_Template(PRM_ORD, 1, &theVolumeType, nullptr, &theVolumeTypeMenu),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasbuildrelationshipmask",
                                             "Gas Build Relationship Mask",
                                             "BuildRelationshipMask",
                                             "GAS_BuildRelationshipMask", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_BuildRelationshipMask, GAS_SubSolver, "Gas BuildRelationshipMask",
                       getDopDescription())
