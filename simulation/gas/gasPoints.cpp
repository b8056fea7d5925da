#include "gasPoints.h"

#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"

void
gasClearPointForces(GU_Detail *gdp, bool withtorque, const UT_JobInfo &info)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle torque;
    if (withtorque)
        torque = gdp->getPointAttribute("torque");
    if (!force.isAttributeValid() || (withtorque && !torque.isAttributeValid()))
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        force.setElement(gdp->points()(i));
        force.setV3(UT_Vector3(0, 0, 0));
        if (withtorque)
        {
            torque.setElement(gdp->points()(i));
            torque.setV3(UT_Vector3(0, 0, 0));
        }
    }
}

void
gasApplyPointForces(GU_Detail *gdp, float dt, const UT_JobInfo &info)
{
    GEO_AttributeHandle force = gdp->getPointAttribute("force");
    GEO_AttributeHandle v = gdp->getPointAttribute("v");
    GEO_AttributeHandle density = gdp->getPointAttribute("density");
    if (!force.isAttributeValid() || !v.isAttributeValid() || !density.isAttributeValid())
        return;
    int start, end;
    info.divideWork((int)gdp->points().entries(), start, end);
    UT_Interrupt *boss = UTgetInterrupt();
    for (int i = start; i < end; ++i)
    {
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        const GEO_Point *pt = gdp->points()(i);
        density.setElement(pt);
        const float rho = density.getF();
        if (rho == 0)
            continue;
        force.setElement(pt);
        v.setElement(pt);
        v.setV3(v.getV3() + force.getV3() * (1 / rho) * dt);
    }
}
