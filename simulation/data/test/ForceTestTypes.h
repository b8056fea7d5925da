#ifndef FORCETESTTYPES_H
#define FORCETESTTYPES_H

// Test data for forces: a noise of a set vector everywhere and a force
// whose point value is set by the test (recording its calls).

#include "SIM_Force.h"
#include "SIM_Noise.h"

#include <vector>

// Raw noise equal to theValue, or to the position with theAtPosition;
// limits 0..1, so that as made by add it reaches the force unchanged.
class SIM_TestConstNoise : public SIM_Noise
{
public:
    static UT_Vector3 theValue;
    static bool theAtPosition;
    static void registerType();
    // A new one under the data (minvalue 0, maxvalue 1).
    static SIM_Noise *add(SIM_Data *under, const char *name);

protected:
    explicit SIM_TestConstNoise(const SIM_DataFactory *f);
    void getNoiseLimitsSubclass(fpreal32 &lo, fpreal32 &hi) const override;
    void getNoiseSubclass(const UT_Vector3 &pos, UT_Vector3 &n) const override
    {
        n = theAtPosition ? pos : theValue;
    }
    SIM_DECLARE_DATATYPE(SIM_TestConstNoise)
};

// Point value theForce and theTorque, noise applied at the position; each
// call is recorded.
class SIM_TestForce : public SIM_Force
{
public:
    struct Call
    {
        UT_Vector3 myPos, myVel, myAngVel;
        fpreal32 myMass;
    };
    static UT_Vector3 theForce, theTorque;
    static std::vector<Call> theCalls;
    static void registerType();

protected:
    explicit SIM_TestForce(const SIM_DataFactory *f) : SIM_Force(f) {}
    void getForceSubclass(const SIM_Object &, const UT_Vector3 &pos, const UT_Vector3 &vel,
                          const UT_Vector3 &angvel, const fpreal32 mass, UT_Vector3 &force,
                          UT_Vector3 &torque) const override;
    SIM_DECLARE_DATATYPE(SIM_TestForce)
};

// SIM_Force with every base hook.
class SIM_TestBaseForce : public SIM_Force
{
public:
    static void registerType();

protected:
    explicit SIM_TestBaseForce(const SIM_DataFactory *f) : SIM_Force(f) {}
    SIM_DECLARE_DATATYPE(SIM_TestBaseForce)
};

#endif
