/*
 * Stateless helpers for cloth solving: they turn a failure stage into text, find a triangle's edge
 * from two point numbers, share a velocity correction between two sides, and draw a coloured band
 * along an edge. The edge index found by the lookup has the same meaning as the one the drawing
 * takes: edge k runs from vertex k to vertex (k + 1) % 3.
 */
#include "CLO_Utils.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"
#include "GU_PrimPoly.h"

#include <cfloat>
#include <cmath>

namespace
{
// Indexed by the integer value of the stage, so the order here must follow the enum.
const char *const theFailMessages[] = {
    "due to instability, likely bad forces or force model parameters",
    "due to fast stretching",
    "due to stretching caused by collisions",
    "due to stretching caused by cloth/volume collision",
    "due to cloth/cloth collision processing failure",
    "due to stretching caused by cloth/cloth or self-collision",
};

UT_Vector3
pos3(const GEO_Point *p)
{
    const UT_Vector4 &v = p->getPos();
    return UT_Vector3(v.x(), v.y(), v.z());
}
} // namespace

const char *
CLO_Utils::getFailStageMessage(CLO_FailStepStage stage)
{
    const int i = (int)stage;
    if (i < 0 || i >= (int)(sizeof(theFailMessages) / sizeof(theFailMessages[0])))
        return "due to an unknown failure";
    return theFailMessages[i];
}

// Matches the pair in either order, looking at the first three vertices only. With points 7, 4, 9
// the pair (7, 9) gives 2, the edge that wraps from the last vertex to the first; no match gives
// -1.
int
CLO_Utils::getEdgeVertexId(const GEO_Primitive &prim, int pointA, int pointB)
{
    if (prim.getVertexCount() < 3)
        return -1;
    for (int k = 0; k < 3; ++k)
    {
        const GEO_Point *p = prim.getVertex(k).getPt();
        const GEO_Point *q = prim.getVertex((k + 1) % 3).getPt();
        if (!p || !q)
            continue;
        const int a = p->getNum(), b = q->getNum();
        if ((a == pointA && b == pointB) || (a == pointB && b == pointA))
            return k;
    }
    return -1;
}

// Changes the velocity of A relative to B by dv, as far as the filters let each side move. Results
// are added to the outputs, and a count rises by one for each side moved. Returns false with
// nothing changed when neither side can move.
bool
CLO_Utils::distributeDeltav(const UT_Vector3 &dv, UT_Vector3 &dvA, int &countA,
                            UT_Vector3 &reactionA, const UT_Matrix3 &filterA, float massA,
                            UT_Vector3 &dvB, int &countB, UT_Vector3 &reactionB,
                            const UT_Matrix3 &filterB, float massB, float h)
{
    const float len = dv.length();
    // No direction to move along.
    if (!(len > 0) || !std::isfinite(len))
        return false;
    const UT_Vector3 n = dv / len;
    // Matrix times column vector; a filter that is not symmetric would give another result if
    // multiplied the other way round.
    auto apply = [](const UT_Matrix3 &m, const UT_Vector3 &v) {
        return UT_Vector3(m(0, 0) * v[0] + m(0, 1) * v[1] + m(0, 2) * v[2],
                          m(1, 0) * v[0] + m(1, 1) * v[1] + m(1, 2) * v[2],
                          m(2, 0) * v[0] + m(2, 1) * v[1] + m(2, 2) * v[2]);
    };
    const UT_Vector3 pA = apply(filterA, n);
    const UT_Vector3 pB = apply(filterB, n);
    // A side without positive mass does not move.
    const bool moveA = pA.length2() > 1e-6f && massA > 0;
    const bool moveB = pB.length2() > 1e-6f && massB > 0;
    if (moveA && moveB)
    {
        // Each side moves in proportion to the other's mass, which keeps momentum balanced. With
        // unit filters, masses 1 and 3 and length 2, s is 0.5, so A gets 1.5 and B gets -0.5 along
        // n.
        const float s = len / (massA + massB);
        dvA += (massB * s) * pA;
        dvB += (-massA * s) * pB;
        ++countA;
        ++countB;
        return true;
    }
    if (moveA)
    {
        dvA += len * pA;
        ++countA;
        // A takes the whole correction, and its momentum change over h goes to B as a force, so h
        // must not be zero.
        reactionB += (len * massA / h) * pA;
        return true;
    }
    if (moveB)
    {
        dvB += (-len) * pB;
        ++countB;
        reactionA += (-len * massB / h) * pB;
        return true;
    }
    return false;
}

// k must not be negative, so a -1 from getEdgeVertexId has to be dealt with before the call.
void
CLO_Utils::highlightEdge(GU_Detail &gdp, const GEO_PrimPoly &prim, int k,
                         const UT_Vector3 &colour)
{
    if (prim.getVertexCount() < 3)
        return;
    const int off = gdp.addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    const UT_Vector3 A = pos3(prim.getVertex(k % 3).getPt());
    const UT_Vector3 B = pos3(prim.getVertex((k + 1) % 3).getPt());
    UT_Vector3 C(0, 0, 0);
    const int nv = prim.getVertexCount();
    for (int i = 0; i < nv; ++i)
        C += pos3(prim.getVertex(i).getPt());
    C *= 1.0f / (float)nv;
    UT_Vector3 N = prim.computeNormal();
    N.normalize();
    // The offset scales with the primitive's size: an area of 4 gives 0.1. The clamp keeps a
    // negative area out of the square root.
    N *= std::sqrt(std::max(0.0f, prim.calcArea())) / 20.0f;

    GU_PrimPoly *first = GU_PrimPoly::build(&gdp, 4, 0, 1);
    GU_PrimPoly *second = GU_PrimPoly::build(&gdp, 4, 0, 1);
    // The band reaches slightly outside the edge, away from the centroid C, and a quarter of the
    // way in towards it.
    const UT_Vector3 band[4] = {1.05f * A - 0.05f * C, 0.75f * A + 0.25f * C,
                                0.75f * B + 0.25f * C, 1.05f * B - 0.05f * C};
    for (int i = 0; i < 4; ++i)
    {
        // One quad goes on each side of the surface, so the cloth itself hides neither from its
        // own side.
        second->getVertex(i).getPt()->setPos(band[i] - N);
        first->getVertex(i).getPt()->setPos(band[i] + N);
    }
    if (off >= 0)
        for (GU_PrimPoly *p : {first, second})
        {
            float *c = p->castAttribData<float>(off);
            c[0] = colour[0];
            c[1] = colour[1];
            c[2] = colour[2];
        }
}
