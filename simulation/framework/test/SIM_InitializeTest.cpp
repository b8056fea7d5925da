/*
 * Checks the type registry that initializeSIM fills and engines read. The first test calls the
 * entry point twice through the dynamic loader, then makes an engine and compares the rows of
 * theCoreRows with the factory and node description found under each type name. The other two call
 * initializeSIM directly: one follows a creator that lives only for a block, the other hands an
 * item to the destructor of another type. Order matters, because an engine gets its factories from
 * the creators that exist when it is constructed.
 */
#include "SIM_Data.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DopDescription.h"
#include "SIM_EmptyData.h"
#include "SIM_Engine.h"
#include "SIM_Initialize.h"
#include "SIM_Motion.h"
#include "SIM_ScalarField.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <set>
#include <string>

namespace
{

// What one type must look like in the registry. For a row with an empty node only type and
// factoryLabel are compared, and factoryLabel must not be null there, since no node label can
// stand in for it.
struct CoreRow
{
    const char *type;
    const char *node;         // "" for a type without a node
    const char *dataName;
    const char *factoryLabel; // null: the node label
    const char *nodeLabel;    // null: not checked here
    int shareData;
    int uniqueName;
    // False requires that there are no guide templates, so both values are checked. The obsolete
    // flag works the same way.
    bool guide;
    bool obsolete;
    // One-sided, unlike the two flags above: true requires the shared empty template list, false
    // checks nothing.
    bool emptyParms;
};

// Every core type in registration order.
const CoreRow theCoreRows[] = {
    {"SIM_ActiveValue", "activevalue", "SolverParms/ActiveValue", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_BlendFactor", "blendfactor", "SolverParms/BlendFactor", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_BVTree", "bvtree", "BVTree", nullptr, nullptr, 0, 0, true, false, true},
    {"SIM_BVTreeStructure", "", "", "Bounding Volume Tree Structure", nullptr, 0, 0, false, false, false},
    {"SIM_ColliderLabel", "colliderlabel", "Colliders", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ColliderNone", "nocollider", "None", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_ColliderPoint", "pointcollider", "Particle", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ConAnchorAlignAxis", "anchoralignaxis", "CurrentAnchor", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ConAnchorWorldSpacePos", "anchorworldspacepos", "CurrentAnchor", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ConAnchorWorldSpaceRot", "anchorworldspacerot", "CurrentAnchor", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ConAnchorObjPointIdPos", "anchorobjpointidpos", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConAnchorObjPointIdRot", "anchorobjpointidrot", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConAnchorObjPointNumPos", "anchorobjpointnumpos", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConAnchorObjPointNumRot", "anchorobjpointnumrot", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConAnchorObjPrimPos", "anchorobjprimpos", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConAnchorObjSpacePos", "anchorobjspacepos", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConAnchorObjSpaceRot", "anchorobjspacerot", "CurrentAnchor", nullptr, nullptr, 0, 0, false, true, false},
    {"SIM_ConRelHard", "hardconrel", "ConRelHard", nullptr, nullptr, 0, 0, true, false, true},
    {"SIM_ConRelNone", "noconrel", "ConRelNone", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_ConRelSpring", "springconrel", "ConRelSpring", nullptr, nullptr, 0, 0, true, false, false},
    {"SIM_ConRelTwoState", "twostateconrel", "ConRelTwoState", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_Constraint", "constraint", "Constraint", nullptr, nullptr, 0, 1, true, false, true},
    {"SIM_Container", "container", "Container", "Data Container", "Container", 0, 0, false, false, true},
    {"SIM_ContainerAlt", "", "", "Data Container Alt", nullptr, 0, 0, false, false, false},
    {"SIM_EmptyData", "emptydata", "EmptyData", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_ForceBuoyancy", "buoyancyforce", "Forces/Buoyancy", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceDrag", "drag", "Forces/Drag", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceFan", "fan", "Forces/Fan", nullptr, nullptr, 0, 1, true, false, false},
    {"SIM_ForceField", "fieldforce", "Forces/Field", nullptr, nullptr, 2, 1, true, false, false},
    {"SIM_ForceGravity", "gravity", "Forces/Gravity", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceImpulse", "impulseforce", "Forces/Impulse", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceMagnet", "magnetforce", "Forces/Magnet", nullptr, nullptr, 2, 1, true, false, false},
    {"SIM_ForcePoint", "pointforce", "Forces/Point", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceReferenceFrame", "referenceframeforce", "Forces/ReferenceFrame", nullptr, nullptr, 2, 1, false, false, false},
    {"SIM_ForceUniform", "uniformforce", "Forces/Uniform", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceVelImpulse", "velimpulseforce", "Forces/VelImpulse", nullptr, nullptr, 0, 1, false, false, false},
    {"SIM_ForceVortex", "vortexforce", "Forces/Vortex", nullptr, nullptr, 2, 1, true, false, false},
    {"SIM_GeometryCopy", "geometrycopy", "Geometry", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_Impacts", "", "", "Impact Information", nullptr, 0, 0, false, false, false},
    {"SIM_IndexField", "indexfield", "IndexField", "IndexField", "Index Field", 0, 0, false, false, false},
    {"SIM_IndexFieldVisualization", "indexfieldvisualization", "Visualization", nullptr, "IndexFieldVisualization", 0, 0, true, false, false},
    {"SIM_MaskField", "mask", "MaskField", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_Motion", "motion", "Position", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_NoiseStandard", "noise", "Noise", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ParticleFieldVisualization", "particlefieldvisualization", "Visualization", nullptr, "ParticleFieldVisualization", 0, 0, true, false, false},
    {"SIM_PhysicalParms", "physparms", "PhysicalParms", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_PointMapping", "", "", "Point Mapping", nullptr, 0, 0, false, false, false},
    {"SIM_PointTree", "", "", "Point Tree", nullptr, 0, 0, false, false, false},
    {"SIM_PositionComposite", "positioncomposite", "Position", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_PositionSimple", "position", "Position", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_POPShapeMatch", "popshapematch", "POPShapeMatch", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_RandomTwister", "", "", "Random Stream", nullptr, 0, 0, false, false, false},
    {"SIM_RayIntersect", "", "", "Geometry Ray Intersector", nullptr, 0, 0, false, false, false},
    {"SIM_RelationshipCollide", "colliderel", "Collide", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_RelationshipGroup", "grouprel", "Group", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_RelationshipSink", "sinkrel", "Sink", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_RelationshipSource", "sourcerel", "Source", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_RelationshipEmpty", "emptyrel", "Empty", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_RelationshipPump", "pumprel", "Pump", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_RenderParms", "renderparms", "RenderParms", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_ScalarField", "scalarfield", "ScalarField", "ScalarField", "Scalar Field", 0, 0, false, false, false},
    {"SIM_ScalarFieldVisualization", "scalarfieldvisualization", "Visualization", nullptr, "ScalarFieldVisualization", 0, 0, true, false, false},
    {"SIM_VectorField", "vectorfield", "VectorField", "VectorField", "Vector Field", 0, 0, false, false, false},
    {"SIM_VectorFieldVisualization", "vectorfieldvisualization", "Visualization", nullptr, "VectorFieldVisualization", 0, 0, true, false, false},
    {"SIM_MatrixField", "matrixfield", "MatrixField", "MatrixField", "Matrix Field", 0, 0, false, false, false},
    {"SIM_MatrixFieldVisualization", "matrixfieldvisualization", "Visualization", nullptr, "MatrixFieldVisualization", 0, 0, true, false, false},
    {"SIM_SDF", "volume", "Volume", nullptr, nullptr, 0, 0, true, false, false},
    {"SIM_SolverBlend", "blendsolver", "Solver", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_SolverCopy", "copysolver", "Solver", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_SolverMulti", "multisolver", "Solver", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_SolverStatic", "staticsolver", "Solver", nullptr, nullptr, 0, 0, false, false, true},
    {"SIM_SolverSwitch", "switchsolver", "Solver", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_SwitchValue", "switchvalue", "SolverParms/SwitchValue", nullptr, nullptr, 0, 0, false, false, false},
    {"SIM_TriangulatedGeometry", "", "", "TriangulatedGeometry", nullptr, 0, 0, false, false, false},
};

// Rows of types not yet in the library (their registration lines are
// disabled); a type leaves this list when its line is enabled.
const std::set<std::string> theTypesNotBuilt = {};

typedef void (*InitFunc)();

// The library's entry point, found the way a host finds it.
InitFunc
loadEntryPoint(void *&handle)
{
    Dl_info info;
    // Cleared first, so that after an early return the caller sees null and closes nothing.
    handle = nullptr;
    // dladdr maps the function's address to the file it was loaded from, so no library path needs
    // to be written here. It returns 0 when no loaded object contains the address.
    if (!dladdr(reinterpret_cast<void *>(&initializeSIM), &info) || !info.dli_fname)
        return nullptr;
    // The library is already in the process, so dlopen hands back a further reference to it and
    // not a second copy. The caller has to return that reference with dlclose.
    handle = dlopen(info.dli_fname, RTLD_NOW);
    if (!handle)
        return nullptr;
    // The lookup goes by the plain name, so it finds the function only if it is exported with C
    // linkage; otherwise the result is null.
    return reinterpret_cast<InitFunc>(dlsym(handle, "initializeSIM"));
}

// Set by createLateFactory, which lets the test tell the moment a creator is registered from the
// moment it is run.
bool theLateMade = false;

// Runs during the construction of an engine and adds one factory to it. Borrowing the constructor
// and destructor of SIM_EmptyData is enough, because the test only looks the factory up and makes
// no item from it.
void
createLateFactory(SIM_Engine *engine)
{
    theLateMade = true;
    SIM_DataFactoryCreator::addDataFactory(
        engine, new SIM_DataFactory("SIM_TestLateType", "Late", SIM_EmptyData::constructor,
                                    SIM_EmptyData::destructor,
                                    SIM_Data::getEmptyDopDescription(), engine));
}

TEST(SIM_InitializeTest, TwoCallsRegisterEveryBuiltTypeOnce)
{
    void *handle = nullptr;
    InitFunc init = loadEntryPoint(handle);
    ASSERT_NE(init, nullptr) << dlerror();
    init();
    // Counted after the first call and not against a fixed number, as another test in the same
    // process may have registered creators before.
    const unsigned count = SIM_Engine::getCreators().entries();
    init();
    EXPECT_EQ(SIM_Engine::getCreators().entries(), count);

    SIM_Engine engine(nullptr);
    for (const CoreRow &row : theCoreRows)
    {
        SCOPED_TRACE(row.type);
        const SIM_DataFactory *f = engine.getDataFactory(row.type);
        // The set is empty now, so no row takes this branch. A type listed there must be absent
        // from the engine, which makes the test fail once the type is registered while its entry
        // remains.
        if (theTypesNotBuilt.count(row.type))
        {
            EXPECT_EQ(f, nullptr) << "registered: take it off the not-built list";
            continue;
        }
        // ASSERT and not EXPECT, because f is dereferenced next; a missing type therefore ends the
        // test and the rows after it are not checked.
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->getDataType(), row.type);
        const SIM_DopDescription *d = f->getDopDescription();
        ASSERT_NE(d, nullptr);
        // True for the empty string, as in the SIM_Impacts row. Such a type has to share the one
        // empty description, compared by address, so its label can come only from the factory.
        if (!*row.node)
        {
            EXPECT_EQ(d, SIM_Data::getEmptyDopDescription());
            EXPECT_FALSE(d->getCreateDop());
            EXPECT_STREQ(d->getDopName(), "");
            EXPECT_STREQ(d->getDataName(), "");
            EXPECT_STREQ(f->getDescription(), row.factoryLabel);
            continue;
        }
        // SIM_BVTree has a node name and a data name like other rows but must report that no node
        // is to be created. The std::string makes this a comparison of text and not of pointers.
        EXPECT_EQ(d->getCreateDop(), std::string(row.type) != "SIM_BVTree");
        EXPECT_STREQ(d->getDopName(), row.node);
        EXPECT_STREQ(d->getDataName(), row.dataName);
        EXPECT_STREQ(d->getDataTypeName(), row.type);
        if (row.nodeLabel)
        {
            EXPECT_STREQ(d->getDopEnglish(), row.nodeLabel);
        }
        // Without a factoryLabel the factory must show the node's label. SIM_Container sets both
        // and they differ: the factory says "Data Container", the node "Container".
        EXPECT_STREQ(f->getDescription(), row.factoryLabel ? row.factoryLabel : d->getDopEnglish());
        EXPECT_EQ(d->getDefaultShareData(), row.shareData);
        EXPECT_EQ(d->getDefaultUniqueDataName(), row.uniqueName);
        EXPECT_EQ(d->getGuideTemplates() != nullptr, row.guide);
        EXPECT_EQ(d->getObsoleteTemplates() != nullptr, row.obsolete);
        if (row.emptyParms)
        {
            // An address comparison: the description must point at the shared list itself, and a
            // separate empty list would fail.
            EXPECT_EQ(d->getTemplates(), SIM_Data::getEmptyTemplateList());
        }
    }
    if (handle)
        dlclose(handle);
}

TEST(SIM_InitializeTest, LateCreatorReachesOnlyLaterEngines)
{
    initializeSIM();
    SIM_Engine older(nullptr);
    {
        // The creator lives until the end of this block. Constructing it only puts
        // createLateFactory on the list; no engine is touched, so the flag is still false on the
        // next line.
        SIM_DataFactoryCreator late(createLateFactory);
        EXPECT_FALSE(theLateMade);
        EXPECT_EQ(older.getDataFactory("SIM_TestLateType"), nullptr);
        // Constructing this engine is what runs the callback. It is declared after late and so
        // destroyed before it.
        SIM_Engine newer(nullptr);
        EXPECT_TRUE(theLateMade);
        ASSERT_NE(newer.getDataFactory("SIM_TestLateType"), nullptr);
        // The callback names no source, yet the factory reports that of the creator that ran it.
        EXPECT_STREQ(newer.getDataFactory("SIM_TestLateType")->getSource(), late.getSource());
    }
    // Gone from the list with its creator.
    SIM_Engine after(nullptr);
    EXPECT_EQ(after.getDataFactory("SIM_TestLateType"), nullptr);
}

TEST(SIM_InitializeTest, DestructorIgnoresItemsOfOtherTypes)
{
    initializeSIM();
    SIM_Engine engine(nullptr);
    SIM_Data *motion = engine.newData("SIM_Motion");
    ASSERT_NE(motion, nullptr);
    // A copy taken while the item is alive; the last check needs it after the deletion, when
    // motion may no longer be read.
    const UT_Guid id = motion->getUniqueId();
    // motion is not a SIM_ScalarField, so this call must leave it untouched; the null call after
    // it must simply return.
    SIM_ScalarField::destructor(motion);
    SIM_EmptyData::destructor(nullptr);
    // Still alive and registered: the engine deletes it as its own type.
    EXPECT_EQ(engine.getDataWithId(id), motion);
    EXPECT_TRUE(motion->getIsOfType("SIM_Motion"));
    engine.deleteData(motion);
    EXPECT_EQ(engine.getDataWithId(id), nullptr);
}

} // namespace
