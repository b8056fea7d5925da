#ifndef SIM_RANDOMTWISTER_H
#define SIM_RANDOMTWISTER_H

// A random stream from a Mersenne twister whose whole state is data of the
// item: copied, saved and loaded with it.  A new stream is seeded with 5489.

#include "SIM_Random.h"
#include "UT_MersenneTwister.h"

class SIM_RandomTwister : public SIM_Random
{
public:
    // The generator and its state.
    const UT_MersenneTwister &getTwister() const { return myTwister; }

protected:
    // Made by the data factory only.
    explicit SIM_RandomTwister(const SIM_DataFactory *factory);
    ~SIM_RandomTwister() override;

    // SIM_Data's hooks: seeded with 5489; the other's state copied; the state saved.
    void initializeSubclass() override;
    void makeEqualSubclass(const SIM_Data *source) override;
    void saveSubclass(std::ostream &os) const override;
    // A short state, or a position above 624, fails the load and leaves
    // the stream as it was.
    bool loadSubclass(UT_IStream &is) override;
    void setSeedSubclass(uint32 seed) override;
    uint32 urandomSubclass() override;

    // The factory's hooks (make, delete, register) and the type name casts compare.
    SIM_DECLARE_DATATYPE(SIM_RandomTwister)

    // The generator's state.
    UT_MersenneTwister myTwister;
};

#endif
