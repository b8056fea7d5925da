#ifndef CLO_UTILS_H
#define CLO_UTILS_H

// Small helpers of the cloth solver: failure-stage messages, triangle
// edge lookup, the impulse split between two sides and the edge highlight.

#include "UT_Matrix3.h"
#include "UT_Vector3.h"

class GEO_PrimPoly;
class GEO_Primitive;
class GU_Detail;

// The stage of a substep at which it failed.
enum CLO_FailStepStage
{
    CLO_FAILSTAGE_INSTABILITY = 0,
    CLO_FAILSTAGE_STRETCH = 1,
    CLO_FAILSTAGE_COLLISION_STRETCH = 2,
    CLO_FAILSTAGE_VOLUME_STRETCH = 3,
    CLO_FAILSTAGE_CLOTH_COLLISION = 4,
    CLO_FAILSTAGE_SELF_COLLISION_STRETCH = 5
};

namespace CLO_Utils
{
// The message of a stage; a value outside the stages gets a generic text.
const char *getFailStageMessage(CLO_FailStepStage stage);

// The vertex k of the triangle whose edge k -> (k + 1) mod 3 joins the two
// points (either order); -1 when none does.
int getEdgeVertexId(const GEO_Primitive &prim, int pointA, int pointB);

// Gives the relative velocity change dv (m/s) of side A against side B to the sides that can move
// along it, in inverse proportion to their masses (kg), and adds the reactions (N) over h (s).  A
// mass <= 0 is immovable.  False (and nothing applied) when no side can move, dv is zero or not
// finite.
bool distributeDeltav(const UT_Vector3 &dv, UT_Vector3 &dvA, int &countA, UT_Vector3 &reactionA,
                      const UT_Matrix3 &filterA, float massA, UT_Vector3 &dvB, int &countB,
                      UT_Vector3 &reactionB, const UT_Matrix3 &filterB, float massB, float h);

// Adds two coloured bands that mark the edge k -> (k + 1) mod 3 of prim.
void highlightEdge(GU_Detail &gdp, const GEO_PrimPoly &prim, int k, const UT_Vector3 &colour);
} // namespace CLO_Utils

#endif
