/*
 * Checks that the gas data types are registered with the engine under the right names and can be
 * created. One table of expected strings drives two of the tests: one compares it with the
 * factories of the running engine and creates an object of each type, the other compares it with
 * the type listing printed by the separate simhost program. The last test repeats the registration
 * call and expects no new creators, then hands one type's destructor function an object of another
 * type. A new gas type needs a row in the table, or the listing test fails on its count.
 */
#include "GasTestUtil.h"

#include "GAS_Advect.h"
#include "GAS_Initialize.h"
#include "SIM_DataFactory.h"
#include "SIM_DataFactoryCreator.h"
#include "SIM_DopDescription.h"
#include "ProgramRun.h"

#include <map>
#include <sstream>
#include <string>

namespace
{
// Adds nothing to the base fixture, which supplies myEngine; it gives these tests a suite name of
// their own.
class GAS_InitializeTest : public GasTest
{
};

// The strings expected for one type. They are compared character by character, so a change to a
// registered label or data name has to be repeated here.
struct Row
{
    // type is the key for every lookup. node, label and dataname belong to the node description,
    // typelabel to the factory. typelabel is a column of its own because it can differ from label,
    // as in "Gas Integrator" and "GAS Integrator".
    const char *type, *node, *label, *dataname, *typelabel;
};

// Every gas type, in table order; initializeGAS registers them all.
const Row theRows[] = {
    {"GAS_AdjustElasticity", "gasadjustelasticity", "Gas Adjust Elasticity", "Adjust Elasticity", "Gas Adjust Elasticity"},
    {"GAS_AdjustParticleCoordinates", "gasadjustparticlecoordinates", "Gas Adjust Particle Coordinates", "Adjust Particle Coordinates", "Gas Adjust Particle Coordinates"},
    {"GAS_Advect", "gasadvect", "Gas Advect", "Advect", "Gas Advect"},
    {"GAS_BuildCollisionMask", "gasbuildcollisionmask", "Gas Build Collision Mask", "BuildCollisionMask", "Gas BuildCollisionMask"},
    {"GAS_BuildRelationshipMask", "gasbuildrelationshipmask", "Gas Build Relationship Mask", "BuildRelationshipMask", "Gas BuildRelationshipMask"},
    {"GAS_Buoyancy", "gasbuoyancy", "Gas Buoyancy", "Buoyancy", "Gas Buoyancy"},
    {"GAS_Calculate", "gascalculate", "Gas Calculate", "Calculate", "Gas Calculate"},
    {"GAS_ComputeParticleAttributes", "gascomputeparticleattributes", "Gas Compute Particle Attributes", "Compute Particle Attributes", "Gas Compute Particle Attributes"},
    {"GAS_CorrectByMarkers", "gascorrectbymarkers", "Gas Correct By Markers", "CorrectByMarkers", "Gas Correct By Markers"},
    {"GAS_Diffuse", "gasdiffuse", "Gas Diffuse", "Diffuse", "Gas Diffuse"},
    {"GAS_Elasticity", "gaselasticity", "Gas Elasticity", "Elasticity", "Gas Elasticity"},
    {"GAS_EnforceBoundary", "gasenforceboundary", "Gas Enforce Boundary", "EnforceBoundary", "Gas Enforce Boundary"},
    {"GAS_Extrapolate", "gasextrapolate", "Gas Extrapolate", "Extrapolate", "Gas Extrapolate"},
    {"GAS_ExternalForces", "gasexternalforces", "Gas External Forces", "ExternalForces", "Gas External Forces"},
    {"GAS_Feedback", "gasfeedback", "Gas Feedback", "Feedback", "Gas Feedback"},
    {"GAS_FieldToParticle", "gasfieldtoparticle", "Gas Field To Particle", "FieldToParticle", "Gas Field To Particle"},
    {"GAS_Integrator", "gasintegrator", "Gas Integrator", "Integrator", "GAS Integrator"},
    {"GAS_ParticleMoveToIso", "gasparticlemovetoiso", "Gas Particle Move To Iso", "ParticleMoveToIso", "Gas Move To Iso"},
    {"GAS_ParticlePressure", "gasparticlepressure", "Gas Particle Pressure", "Particle Pressure", "Gas Particle Pressure"},
    {"GAS_ParticleForces", "gasparticleforces", "Gas Particle Forces", "Particle Forces", "Gas Particle Forces"},
    {"GAS_ParticleToField", "gasparticletofield", "Gas Particle To Field", "ParticleToField", "Gas Particle To Field"},
    {"GAS_ParticleToSDF", "gasparticletosdf", "Gas Particle To SDF", "ParticleToSDF", "Gas Particle To SDF"},
    {"GAS_ProjectNonDivergent", "gasprojectnondivergent", "Gas Project Non Divergent", "ProjectNonDivergent", "Gas ProjectNonDivergent"},
    {"GAS_ReinitializeSDF", "gasreinitializesdf", "Gas Reinitialize SDF", "ReintializeSDF", "Gas Reinitialize SDF"},
    {"GAS_SandForces", "gassandforces", "Gas Sand Forces", "SandForces", "Gas Sand Forces"},
    {"GAS_SeedMarkers", "gasseedmarkers", "Gas Seed Markers", "SeedMarkers", "Gas Seed Markers"},
    {"GAS_SeedParticles", "gasseedparticles", "Gas Seed Particles", "SeedParticles", "Gas Seed Particles"},
    {"GAS_Solver", "gassolver", "Gas Solver", "Solver", "Gas Solver"},
    {"GAS_SPHDensity", "gassphdensity", "Gas SPH Density", "SPH Density", "Gas SPH Density"},
    {"GAS_SPHForces", "gassphforces", "Gas SPH Forces", "SPH Forces", "Gas SPH Forces"},
    {"GAS_SubStep", "gassubstep", "Gas SubStep", "SubStep", "Gas SubStep"},
    {"GAS_SurfaceTension", "gassurfacetension", "Gas Surface Tension", "SurfaceTension", "Gas Surface Tension"},
    {"GAS_StrainForces", "gasstrainforces", "Gas Strain Forces", "StrainForces", "Gas Strain Forces"},
    {"GAS_StrainIntegrate", "gasstrainintegrate", "Gas Strain Integrate", "StrainIntegrate", "Gas Strain Integrate"},
    {"GAS_VorticleForces", "gasvorticleforces", "Gas Vorticle Forces", "VorticleForces", "Gas Vorticle Forces"},
    {"GAS_VelocityStretch", "gasvelocitystretch", "Gas Velocity Stretch", "VelocityStretch", "Gas Velocity Stretch"},
};

TEST_F(GAS_InitializeTest, EveryRowHasItsFactoryAndDescription)
{
    for (const Row &row : theRows)
    {
        const SIM_DataFactory *f = myEngine->getDataFactory(row.type);
        // The assertions on pointers end the test at the first missing factory or description,
        // since the lines after them use the pointer. The string checks only record a failure, so
        // one run can report several wrong rows.
        ASSERT_NE(f, nullptr) << row.type;
        const SIM_DopDescription *d = f->getDopDescription();
        ASSERT_NE(d, nullptr) << row.type;
        EXPECT_STREQ(f->getDescription().buffer(), row.typelabel) << row.type;
        EXPECT_TRUE(d->getCreateDop()) << row.type;
        EXPECT_STREQ(d->getDopName(), row.node) << row.type;
        EXPECT_STREQ(d->getDopEnglish(), row.label) << row.type;
        EXPECT_STREQ(d->getDataName(), row.dataname) << row.type;
        EXPECT_STREQ(d->getDataTypeName(), row.type) << row.type;
        // GAS_Solver is the one exception in the table: its data name is not made unique by
        // default, while every other type expects 1.
        EXPECT_EQ(d->getDefaultUniqueDataName(), std::string(row.type) == "GAS_Solver" ? 0 : 1)
            << row.type;
        // Every type casts to its own name and its solver bases.
        SIM_Data *data = myEngine->newData(row.type);
        // A description alone does not prove that the type works, so an object is really created,
        // which also shows that the factory can build it without any parent data.
        ASSERT_NE(data, nullptr) << row.type;
        EXPECT_NE(SIM_Data::castPointerToType(data, row.type), nullptr) << row.type;
        EXPECT_NE(SIM_Data::castPointerToType(data, "SIM_Solver"), nullptr) << row.type;
        // Compares two truth values, so it checks both directions: every other type must cast to
        // GAS_SubSolver, and GAS_Solver must not, although it is a SIM_Solver like the rest.
        EXPECT_EQ(SIM_Data::castPointerToType(data, "GAS_SubSolver") != nullptr,
                  std::string(row.type) != "GAS_Solver")
            << row.type;
        // The casts above do not end the test when they fail, so the object is still deleted in
        // that case.
        myEngine->deleteData(data);
    }
}

// simhost -t lists each gas type once with its type label and data name, and
// no gas type that the table does not hold.
TEST(GAS_InitializeListing, SimhostListsEveryRowOfTheTable)
{
    // Runs the program as a separate process, so its registration is tested apart from this one.
    // It needs no fixture, and because GoogleTest does not allow TEST and TEST_F in one suite, it
    // has a suite name of its own.
    const progtest::Result all = progtest::run({SIMHOST_PROGRAM, "-t"});
    ASSERT_EQ(all.status, 0) << all.err;
    std::map<std::string, std::string> listed;
    std::istringstream in(all.out);
    // Only lines that start with "GAS_" count; other types and any heading are skipped. The text
    // before the first space is the type name and becomes the key.
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, 4, "GAS_") == 0)
            listed[line.substr(0, line.find(' '))] = line;
    // The equal count, together with the lookup of every row below, means that the listing holds
    // no gas type outside the table.
    EXPECT_EQ(listed.size(), sizeof(theRows) / sizeof(theRows[0]));
    for (const Row &row : theRows)
    {
        const auto it = listed.find(row.type);
        ASSERT_NE(it, listed.end()) << row.type;
        EXPECT_NE(it->second.find(row.typelabel), std::string::npos) << it->second;
        // Data names can contain spaces, such as "Adjust Elasticity", so the line is not split
        // into words; its end is compared instead. The leading space makes sure that the name
        // starts there and is not the tail of a longer word.
        const std::string tail = std::string(" ") + row.dataname;
        EXPECT_EQ(it->second.compare(it->second.size() - tail.size(), tail.size(), tail), 0)
            << it->second;
    }
}

TEST_F(GAS_InitializeTest, SecondCallAddsNothingAndForeignDataIsNotDeleted)
{
    // Counted after the fixture is set up, when the gas types are already registered, so the call
    // below is a repeated one.
    const unsigned before = SIM_Engine::getCreators().entries();
    initializeGAS();
    EXPECT_EQ(SIM_Engine::getCreators().entries(), before);

    SIM_Data *other = myEngine->newData("SIM_ScalarField");
    // A scalar field is not a GAS_Advect, so this call has to leave it alone.
    GAS_Advect::destructor(other);
    // The engine must still find the same object under its id, which shows that it was not
    // removed.
    EXPECT_EQ(myEngine->getDataWithId(other->getUniqueId()), other);
    // The object still exists at this point, so the test deletes it itself through the engine that
    // created it.
    myEngine->deleteData(other);
}
} // namespace
