#ifndef SIM_RANDOM_H
#define SIM_RANDOM_H

// A stream of pseudo-random numbers kept with the simulation, with the
// draws derived from the subclass's 32-bit source.  Every draw advances
// the stream.

#include "SIM_DataUtils.h"

class SIM_Random : public SIM_Data
{
public:
    // Restarts the stream from the seed.
    void setSeed(uint32 seed) { setSeedSubclass(seed); }
    // The next 32-bit draw.
    uint32 urandom() { return urandomSubclass(); }
    // [0, 1), from the low 23 bits of one draw.
    fpreal32 frandom();
    // [-0.5, 0.5).
    fpreal32 frandom0();
    // 0 up to n (exclusive) with the sign of n; 0 for n = 0 without a draw.
    int choice(int n);
    // a to b, both included, in either order.
    int irange(int a, int b);
    fpreal32 frange(fpreal32 a, fpreal32 b);
    // True with probability p; p <= 0 and p >= 1 draw nothing.
    bool chance(fpreal32 p);

protected:
    // Made by the data factory only.
    explicit SIM_Random(const SIM_DataFactory *factory);
    ~SIM_Random() override;

    // Seeding and the next 32-bit value, written by each generator.
    virtual void setSeedSubclass(uint32 seed) = 0;
    virtual uint32 urandomSubclass() = 0;

    // The type name casts compare.
    SIM_DECLARE_CLASSTYPE(SIM_Random)
};

#endif
