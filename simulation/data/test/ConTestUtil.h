/*
 * Builds diagonal matrices and empty guides, compares vectors and matrices within 1e-5, and reads
 * a guide back as a plain list that tests can check without holding a lock.
 */
#ifndef CONTESTUTIL_H
#define CONTESTUTIL_H

// Matrix and vector checks, and what guide geometry holds: each
// primitive's type and colour.

#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "UT_Matrix3.h"
#include "UT_Vector3.h"

#include <gtest/gtest.h>

#include <vector>

inline UT_Matrix3
conDiag(fpreal32 a, fpreal32 b, fpreal32 c)
{
    UT_Matrix3 m;
    // Only the diagonal is written below, so the other elements must be cleared first.
    m.zero();
    m(0, 0) = a;
    m(1, 1) = b;
    m(2, 2) = c;
    return m;
}

inline void
conExpectVec(const UT_Vector3 &v, fpreal32 x, fpreal32 y, fpreal32 z)
{
    EXPECT_NEAR(v.x(), x, 1e-5);
    EXPECT_NEAR(v.y(), y, 1e-5);
    EXPECT_NEAR(v.z(), z, 1e-5);
}

inline void
conExpectMat(const UT_Matrix3 &m, const UT_Matrix3 &e)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m(r, c), e(r, c), 1e-5) << r << "," << c;
}

struct ConGuidePrim
{
    unsigned myType;
    UT_Vector3 myColor;
};

// Lists the primitives in the detail's order, so entry i describes primitive i.
inline std::vector<ConGuidePrim>
conGuidePrims(const GU_DetailHandle &gdh)
{
    std::vector<ConGuidePrim> out;
    const GU_Detail *gdp = gdh.readLock();
    const int cd = gdp->primitiveAttribs().getOffset("Cd", 12, GB_ATTRIB_FLOAT);
    for (int i = 0; i < gdp->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp->primitives()(i);
        // Stays at -1 when the guide has no "Cd" attribute, which tells a missing colour from
        // black.
        UT_Vector3 c(-1, -1, -1);
        if (cd >= 0)
            c = UT_Vector3(prim->castAttribData<fpreal32>(cd));
        // Type and colour are copied out, so the list stays valid after the unlock.
        out.push_back({prim->getPrimitiveId(), c});
    }
    gdh.unlock(gdp);
    return out;
}

inline GU_DetailHandle
conNewGuide()
{
    GU_DetailHandle gdh;
    gdh.allocateAndSet(new GU_Detail());
    return gdh;
}

#endif
