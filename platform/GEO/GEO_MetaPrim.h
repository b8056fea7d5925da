#ifndef GEO_METAPRIM_H
#define GEO_METAPRIM_H

#include "SYS_Types.h"

// The field part of a metaball: a kernel of the squared local radius s
// (falling from 1 at the centre to 0 at s = 1, zero outside) and a weight.
// Kernels: "wyvill" (the default), "quartic" ((1 - s)^2) and "prman"
// ((1 - s)^3).
class GEO_MetaPrim
{
public:
    GEO_MetaPrim() : myKernel(0), myWeight(1) {}
    virtual ~GEO_MetaPrim() = default;

    const char *getMetaKernel() const;
    // False, keeping the kernel, for an unknown name.
    bool setMetaKernel(const char *name);
    fpreal32 getWeight() const { return myWeight; }
    void setWeight(fpreal32 w) { myWeight = w; }

    // The kernel's value at the squared radius, and its derivative by it.
    static fpreal32 evalKernel(int kernel, fpreal32 s, fpreal32 *deriv = nullptr);
    int getKernelIndex() const { return myKernel; }
    // -1 for an unknown name.
    static int findKernel(const char *name);

protected:
    void copyMetaData(const GEO_MetaPrim &src)
    {
        myKernel = src.myKernel;
        myWeight = src.myWeight;
    }

private:
    int myKernel;
    fpreal32 myWeight;
};

#endif
