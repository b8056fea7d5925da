#ifndef CONTESTUTIL_H
#define CONTESTUTIL_H

// What guide geometry holds: each primitive's type and colour.

#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "UT_Vector3.h"

#include <vector>

struct ConGuidePrim
{
    unsigned myType;
    UT_Vector3 myColor;
};

inline std::vector<ConGuidePrim>
conGuidePrims(const GU_DetailHandle &gdh)
{
    std::vector<ConGuidePrim> out;
    const GU_Detail *gdp = gdh.readLock();
    const int cd = gdp->primitiveAttribs().getOffset("Cd", 12, GB_ATTRIB_FLOAT);
    for (int i = 0; i < gdp->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = gdp->primitives()(i);
        UT_Vector3 c(-1, -1, -1);
        if (cd >= 0)
            c = UT_Vector3(prim->castAttribData<fpreal32>(cd));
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
