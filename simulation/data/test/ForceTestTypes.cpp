/*
 * Holds the static settings and the call log of the test noise and forces, and registers their
 * types. The statics are shared by all instances and keep their values from one test to the next
 * unless a test sets them again.
 */
#include "ForceTestTypes.h"

#include "SIM_DataFactory.h"

UT_Vector3 SIM_TestConstNoise::theValue(1, 1, 1);
bool SIM_TestConstNoise::theAtPosition = false;
UT_Vector3 SIM_TestForce::theForce(1, 0, 0);
UT_Vector3 SIM_TestForce::theTorque(0, 0, 0);
std::vector<SIM_TestForce::Call> SIM_TestForce::theCalls;

SIM_TestConstNoise::SIM_TestConstNoise(const SIM_DataFactory *f) : SIM_Noise(f) {}

void
SIM_TestConstNoise::getNoiseLimitsSubclass(fpreal32 &lo, fpreal32 &hi) const
{
    // These limits match the minvalue and maxvalue that add sets; change them together, or the
    // noise would no longer pass through unscaled.
    lo = 0;
    hi = 1;
}

void
SIM_TestConstNoise::registerType()
{
    // Being static, the creator is built at the first call only, so repeated calls are harmless.
    static SIM_DataFactoryCreator creator(SIM_TestConstNoise::createDataFactory);
}

SIM_Noise *
SIM_TestConstNoise::add(SIM_Data *under, const char *name)
{
    SIM_Data *d = under->createNamedSubData(name, "SIM_TestConstNoise", 0);
    if (!d)
        return nullptr;
    SIM_Noise *n = static_cast<SIM_Noise *>(d->getPointerToType("SIM_Noise"));
    n->getOptions().setOptionF("minvalue", 0);
    n->getOptions().setOptionF("maxvalue", 1);
    return n;
}

void
SIM_TestForce::getForceSubclass(const SIM_Object &, const UT_Vector3 &pos, const UT_Vector3 &vel,
                                const UT_Vector3 &angvel, const fpreal32 mass, UT_Vector3 &force,
                                UT_Vector3 &torque) const
{
    // The log grows with each call until a test clears it.
    theCalls.push_back({pos, vel, angvel, mass});
    force = theForce;
    torque = theTorque;
    // Noise comes last because it works on the force and torque just set.
    applyNoise(pos, force, torque);
}

void
SIM_TestForce::registerType()
{
    static SIM_DataFactoryCreator creator(SIM_TestForce::createDataFactory);
}

SIM_IMPLEMENT_DATATYPE(SIM_TestConstNoise, SIM_Noise, "Test Constant Noise",
                       SIM_Data::getEmptyDopDescription())
SIM_IMPLEMENT_DATATYPE(SIM_TestForce, SIM_Force, "Test Force", SIM_Data::getEmptyDopDescription())

void
SIM_TestBaseForce::registerType()
{
    static SIM_DataFactoryCreator creator(SIM_TestBaseForce::createDataFactory);
}

SIM_IMPLEMENT_DATATYPE(SIM_TestBaseForce, SIM_Force, "Test Base Force",
                       SIM_Data::getEmptyDopDescription())
