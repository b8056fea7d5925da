/*
 * Turns pressure differences across collider voxels into impacts on the colliding objects. The
 * solve fetches the three fields and hands them over with the time of the impact. For each voxel
 * with a positive collision value, the pressure on either side gives an impulse, the index field
 * gives the id of the object there, and the impact is added to that object's "Feedback" data. Only
 * affectors in the solved-once state can receive impacts.
 */
#include "GAS_Feedback.h"

#include "PRM_Default.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_Impacts.h"
#include "SIM_IndexField.h"
#include "SIM_Object.h"
#include "SIM_ObjectArray.h"
#include "SIM_RawField.h"
#include "SIM_ScalarField.h"
#include "UT_Interrupt.h"
#include "UT_VoxelArrayIterator.h"

GAS_Feedback::GAS_Feedback(const SIM_DataFactory *factory) : GAS_SubSolver(factory) {}

GAS_Feedback::~GAS_Feedback() {}

bool
GAS_Feedback::solveGasSubclass(SIM_Engine &engine, SIM_Object *obj, SIM_Time time,
                               SIM_Time timestep)
{
    const SIM_ScalarField *pressure = getScalarField(obj, "pressure");
    const SIM_ScalarField *collision = getScalarField(obj, "collision");
    const SIM_IndexField *index = getIndexField(obj, "index");
    if (!pressure || !collision || !index)
        return true;
    // Impacts are dated at the middle of the step: time 2 with a step of 0.04 gives 2.02.
    addPressureFeedback(engine, collision, obj, index, pressure->getField(),
                        time + 0.5 * timestep);
    return true;
}

void
GAS_Feedback::addPressureFeedback(SIM_Engine &, const SIM_ScalarField *collision,
                                  SIM_Object *obj, const SIM_IndexField *index,
                                  const SIM_RawField *pressure, SIM_Time impacttime)
{
    const float s = (float)getOptions().getOptionF("feedbackscale");
    if (s == 0)
        return;
    // The loop uses the same i, j, k for both arrays, which is meaningful only if their samples
    // coincide.
    if (!pressure->isAligned(collision->getField()))
        return;
    SIM_ObjectArray affectors, candidates;
    obj->getAffectors(affectors, nullptr);
    for (unsigned i = 0; i < affectors.entries(); ++i)
        if (affectors(i)->getSolveState() == SIM_Object::SIM_SOLVESTATE_SOLVEDONCE)
            candidates.uniqueSortedInsert(affectors(i));
    const UT_Vector3 size = collision->getVoxelSize();
    const UT_VoxelArrayF *p = pressure->field();
    UT_Interrupt *boss = UTgetInterrupt();
    // Remembers the last id and its impact data, because neighbouring voxels tend to belong to the
    // same object. Starting at -1 with no impacts is consistent, as a negative id never matches an
    // object.
    int64 lastid = -1;
    SIM_Impacts *impacts = nullptr;
    // The iterator wants a non-const array; the values are only read here.
    UT_VoxelArrayIteratorF vit(const_cast<UT_VoxelArrayF *>(collision->getField()->field()));
    for (vit.rewind(); !vit.atEnd(); vit.advance())
    {
        if (vit.isStartOfTile() && boss->opInterrupt())
            break;
        // Written as a negated test so that a NaN is skipped along with zero and negative values.
        if (!(vit.getValue() > 0))
            continue;
        const int i = vit.x(), j = vit.y(), k = vit.z();
        // These are differences between the two neighbours, not divided by their distance. At the
        // edge of the grid an index falls outside, and the voxel array's border rule supplies the
        // value.
        const float gx = p->getValue(i + 1, j, k) - p->getValue(i - 1, j, k);
        const float gy = p->getValue(i, j + 1, k) - p->getValue(i, j - 1, k);
        const float gz = p->getValue(i, j, k + 1) - p->getValue(i, j, k - 1);
        if (gx >= -1e-5f && gx <= 1e-5f && gy >= -1e-5f && gy <= 1e-5f && gz >= -1e-5f &&
            gz <= 1e-5f)
            continue;
        // Each difference is multiplied by the area of the voxel face across that axis, and the
        // minus sign points the push from high to low pressure. With s = 1000, a voxel of side 0.1
        // and gx = 2, the x part is -1000 * 2 * 0.01 = -20.
        const UT_Vector3 J(-s * (gx * size.y() * size.z()), -s * (gy * size.z() * size.x()),
                           -s * (gz * size.x() * size.y()));
        UT_Vector3 x;
        collision->indexToPos(i, j, k, x);
        // Looked up by position rather than by i, j, k, so the index field need not share the
        // collision field's grid.
        const int64 id = index->getValue(x);
        if (id != lastid)
        {
            lastid = id;
            impacts = nullptr;
            const SIM_Object *found =
                (id >= 0 && id <= 0x7fffffff) ? candidates.findObjectById((int)id) : nullptr;
            if (found)
                impacts = static_cast<SIM_Impacts *>(
                    castPointerToType(const_cast<SIM_Object *>(found)->createNamedSubData(
                                          "Feedback", "SIM_Impacts", SIM_SUBDATA_RETURN_EXISTING),
                                      "SIM_Impacts"));
        }
        if (impacts)
            impacts->addPositionImpact(x, J, 1, obj->getObjectId(), -1, -1, 0, 0, impacttime, 0);
    }
}

const SIM_DopDescription *
GAS_Feedback::getDopDescription()
{
    static PRM_Name thePressure("pressure", "Pressure");
    static PRM_Name theCollision("collision", "Collision Field");
    static PRM_Name theIndex("index", "Collision Index");
    static PRM_Name theScale("feedbackscale", "Feedback Scale");
    static PRM_Default theScaleDefault(1000);
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &thePressure),
        PRM_Template(PRM_STRING, 1, &theCollision),
        PRM_Template(PRM_STRING, 1, &theIndex),
        PRM_Template(PRM_FLT_J, 1, &theScale, &theScaleDefault),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasfeedback", "Gas Feedback", "Feedback",
                                             "GAS_Feedback", theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_Feedback, GAS_SubSolver, "Gas Feedback", getDopDescription())
