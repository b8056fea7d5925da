#ifndef WIRERIG_H
#define WIRERIG_H

// One wire object's input and live geometry with its state attributes and
// a live detail over them, built directly (no locks), with linear
// variables 0 .. n-1 and angular variables n .. 2n-1 for its n points.

#include "GB_AttribType.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "UT_PtrArray.h"
#include "UT_Quaternion.h"
#include "WIRE_LiveDetail.h"
#include "wireVariableMap.h"

#include <memory>

struct WireRig
{
    // input is adopted; the live geometry is its copy with the attributes.
    WireRig(SIM_Object &object, GU_Detail *inputGdp, bool angular = true) : input(inputGdp)
    {
        live.duplicate(*input);
        const UT_Vector3 zero(0, 0, 0);
        const UT_Quaternion ident;
        const fpreal32 zeroMass = 0;
        GB_AttributeDict &a = live.pointAttribs();
        a.append("v", 12, GB_ATTRIB_VECTOR, zero.data());
        a.append("orient", 16, GB_ATTRIB_FLOAT, ident.data());
        a.append("angvel", 12, GB_ATTRIB_VECTOR, zero.data());
        a.append("mass", 4, GB_ATTRIB_FLOAT, &zeroMass);
        detail.reset(new WIRE_LiveDetail(object, &live, input.get()));
        const int n = detail->getNumPoints();
        for (int i = 0; i < n; ++i)
            *detail->getPoint(i)->castAttribData<fpreal32>(detail->getMassOffset()) =
                detail->getMass(i);
        linear.addObject();
        angularMap.addObject();
        for (int i = 0; i < n; ++i)
        {
            linear.addPoint(0, i);
            angularMap.addPoint(0, angular ? n + i : -1);
        }
        numVars = angular ? 2 * n : n;
        details.append(detail.get());
        constDetails.append(detail.get());
    }

    std::unique_ptr<GU_Detail> input;
    GU_Detail live;
    std::unique_ptr<WIRE_LiveDetail> detail;
    wireVariableMap linear, angularMap;
    int numVars = 0;
    UT_PtrArray<WIRE_LiveDetail *> details;
    UT_PtrArray<const WIRE_LiveDetail *> constDetails;
};

#endif
