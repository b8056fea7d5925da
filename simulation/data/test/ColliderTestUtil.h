/*
 * Gives each collider test an engine made after the test types are registered, and helpers to
 * build triangle details, place them on objects and compare vectors. A test typically passes the
 * result of mesh to setGeometry.
 */
#ifndef COLLIDERTESTUTIL_H
#define COLLIDERTESTUTIL_H

// Fixture and geometry helpers of the collider tests.

#include "ColliderTestTypes.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_Geometry.h"
#include "SIM_Object.h"
#include "SimDataTest.h"

#include <vector>

class ColliderTest : public SimDataTest
{
protected:
    ColliderTest()
    {
        // Must come before the new engine is made, since the one from the base fixture predates
        // this call.
        registerColliderTestTypes();
        // An engine that knows the test types.
        delete myEngine;
        myEngine = new SimDataEngine();
    }

    // Triangles over points, with a velocity per point when given.
    static GU_Detail *mesh(const std::vector<UT_Vector3> &pts,
                           const std::vector<std::vector<int>> &tris,
                           const std::vector<UT_Vector3> &vel = {})
    {
        // With vel empty the detail gets no "v" attribute at all. Otherwise vel needs an entry for
        // every point, as it is indexed by point number without a check.
        GU_Detail *gdp = makeDetail(pts, tris);
        if (!vel.empty())
        {
            const float zero[3] = {0, 0, 0};
            const int v = gdp->pointAttribs().append("v", 12, GB_ATTRIB_VECTOR, zero);
            for (int i = 0; i < gdp->getNumPoints(); ++i)
            {
                fpreal32 *d = gdp->points()(i)->castAttribData<fpreal32>(v);
                for (int c = 0; c < 3; ++c)
                    d[c] = vel[(size_t)i][c];
            }
        }
        return gdp;
    }
    // Uses the same data name and type as SIM_TestParticleSolver does when it stores a step's
    // result.
    static SIM_Geometry *setGeometry(SIM_Object &o, GU_Detail *gdp)
    {
        GU_DetailHandle gdh;
        gdh.allocateAndSet(gdp, true);
        SIM_Geometry *g = static_cast<SIM_Geometry *>(SIM_Data::castPointerToType(
            o.createNamedSubData("Geometry", "SIM_GeometryCopy", 0), "SIM_Geometry"));
        g->setOwnGeometry(gdh);
        return g;
    }
};

inline void
expectVec(const UT_Vector3 &a, const UT_Vector3 &b, float tol, const char *what = "")
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << what << " axis " << i;
}

#endif
