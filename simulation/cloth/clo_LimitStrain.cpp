/*
 * Limits how far cloth edges and spring constraints stretch or shrink in one step by changing
 * point velocities. The constructor collects limits and rest lengths; doAllEdgesStrainAndRate then
 * runs averaged sweeps against the strain limit and single corrections against the strain-rate
 * limit, and finally adds the result to v. Items are numbered edges first, springs after them, and
 * restLengths follows the same numbering. Until the end v stays unchanged: corrections gather in
 * velocityChange, and predicted holds x + h (v + velocityChange), so it must be refreshed after
 * each change.
 */
#include "clo_LimitStrain.h"

#include "CLO_DiagonalMatrix.h"
#include "CLO_Forces.h"
#include "CLO_GeometryHandle.h"
#include "CLO_Utils.h"
#include "GB_AttributeDict.h"
#include "GEO_Point.h"
#include "GEO_Primitive.h"
#include "GU_Detail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Gives dv to p0 against p1 (p1 < 0: an end that cannot move).
bool
distributeDeltav(const UT_Vector3 &dv, CLO_Vector &sums, UT_IntArray *counts,
                 CLO_Vector &reactions, const CLO_DiagonalMatrix &filter,
                 const UT_FloatArray &masses, float h, int p0, int p1)
{
    int scratchA = 0, scratchB = 0;
    int &cA = counts ? (*counts)(p0) : scratchA;
    if (p1 < 0)
    {
        // The fixed end gets mass 0 and a zero filter, so only p0 can take the change; sB and rB
        // are thrown away.
        UT_Vector3 sB(0, 0, 0), rB(0, 0, 0);
        return CLO_Utils::distributeDeltav(dv, sums(p0), cA, reactions(p0), filter(p0),
                                           masses(p0), sB, scratchB, rB, UT_Matrix3(0.0f), 0.0f,
                                           h);
    }
    int &cB = counts ? (*counts)(p1) : scratchB;
    return CLO_Utils::distributeDeltav(dv, sums(p0), cA, reactions(p0), filter(p0), masses(p0),
                                       sums(p1), cB, reactions(p1), filter(p1), masses(p1), h);
}

int
vecOffset(const GB_AttributeDict &d, const char *name)
{
    // The three floats may be declared as vector or as plain float; both take 12 bytes and can be
    // read as a UT_Vector3.
    int off = d.getOffset(name, 12, GB_ATTRIB_VECTOR);
    if (off < 0)
        off = d.getOffset(name, 12, GB_ATTRIB_FLOAT);
    return off;
}
} // namespace

clo_LimitStrain::clo_LimitStrain(CLO_GeometryHandle &handle,
                                 const UT_RefArray<CLO_SolverInstance::clo_SpringCon> &springs,
                                 const UT_PtrArray<const CLO_Forces *> &forces,
                                 const UT_FloatArray &masses_, const UT_Vector2Array &mc,
                                 const CLO_DiagonalMatrix &filter, const CLO_Vector &x_,
                                 CLO_Vector &v_, CLO_Vector &cf, double h_, int strainIters_,
                                 int rateIters_, float strainRate_, bool fix_,
                                 bool attribsforceint, clo_LimitStrainEdges *edges)
    : geometryHandle(handle), forceModels(forces), masses(masses_), materialCoords(mc),
      dofFilter(filter), h(h_), compressMaxOffset(-1), stretchMaxOffset(-1),
      strainRate(strainRate_), fix(fix_), strainIters(strainIters_), rateIters(rateIters_), x(x_),
      predicted(x_), v(v_), constraintForce(cf), springCons(springs)
{
    const int n = (int)x.entries();
    velocityChange.entries((unsigned)n);
    corrections.entries((unsigned)n);
    counts.entries((unsigned)n);
    GU_Detail *gdp = geometryHandle.getGdp();
    // The attribute must exist before doAllEdgesStrainAndRate adds forces to it. One that is
    // already there is used whatever attribsforceint says.
    if (attribsforceint && vecOffset(gdp->pointAttribs(), "fstretchbiphasic") < 0)
    {
        const float zero3[3] = {0, 0, 0};
        gdp->pointAttribs().append("fstretchbiphasic", 12, GB_ATTRIB_VECTOR, zero3);
    }
    compressMaxOffset = gdp->vertexAttribs().getOffset("compressmax", 4, GB_ATTRIB_FLOAT);
    stretchMaxOffset = gdp->vertexAttribs().getOffset("stretchmax", 4, GB_ATTRIB_FLOAT);
    for (int i = 0; i < (int)forceModels.entries(); ++i)
    {
        const SIM_Options &o = forceModels(i)->getOptions();
        biphasic.append(o.getOptionB("biphasic") ? 1 : 0);
        biphasicCompress.append((float)o.getOptionF("biphasiccompress"));
        biphasicStretch.append((float)o.getOptionF("biphasicstretch"));
    }
    const int E = geometryHandle.getNumEdges();
    // A filled cache spares the edge lookups and edge rest lengths. It holds as long as the
    // triangles, material coordinates and inflate values are those it was filled from. Spring
    // lengths depend on the current x and v and are computed anew.
    if (edges && edges->ready)
    {
        edgeInfos = edges->edgeInfos;
        firstEntry = edges->firstEntry;
        restLengths = edges->restLengths;
        appendSpringRestLengths();
        return;
    }
    edgeInfos.entries((unsigned)E);
    for (int e = 0; e < E; ++e)
    {
        // Entries with 0 are passed over by doEdge and hasExplodedEdge, so that one entry stands
        // for an edge listed more than once.
        firstEntry.append(geometryHandle.isEdgeFirstNonManifold(e) ? 1.0f : 0.0f);
        const sim_EdgeDataEntry &d = geometryHandle.getEdge(e);
        edgeInfos(e).vertex0 =
            CLO_Utils::getEdgeVertexId(*gdp->primitives()(d.myPrim0), d.myPoint0, d.myPoint1);
        edgeInfos(e).vertex1 =
            d.myPrim1 < 0 ? -1
                          : CLO_Utils::getEdgeVertexId(*gdp->primitives()(d.myPrim1), d.myPoint0,
                                                       d.myPoint1);
    }
    initRestLengths();
    if (edges)
    {
        edges->edgeInfos = edgeInfos;
        edges->firstEntry = firstEntry;
        edges->restLengths = restLengths;
        // Cuts off the spring lengths that initRestLengths appended, leaving one per edge in the
        // cache.
        edges->restLengths.entries((unsigned)E);
        edges->ready = true;
    }
}

clo_LimitStrain::~clo_LimitStrain() {}

void
clo_LimitStrain::initRestLengths()
{
    GU_Detail *gdp = geometryHandle.getGdp();
    const int inflateOff = gdp->primitiveAttribs().getOffset("inflate", 4, GB_ATTRIB_FLOAT);
    restLengths.entries(0);
    const int E = geometryHandle.getNumEdges();
    // Side length in material space. The coordinates lie three to a triangle, so corner 1 of
    // triangle 2 is entry 7. A side that is not found counts as 0.
    auto sideLength = [&](int t, int a, int b) {
        const int k = CLO_Utils::getEdgeVertexId(*gdp->primitives()(t), a, b);
        if (k < 0)
            return 0.0f;
        const UT_Vector2 d = materialCoords(3 * t + k) - materialCoords(3 * t + (k + 1) % 3);
        return std::sqrt(d.x() * d.x() + d.y() * d.y());
    };
    for (int e = 0; e < E; ++e)
    {
        const sim_EdgeDataEntry &d = geometryHandle.getEdge(e);
        int o, id;
        geometryHandle.getEdgeIds(e, o, id);
        float L = sideLength(d.myPrim0, d.myPoint0, d.myPoint1);
        // The two triangles can give the shared side different material lengths; the mean is used,
        // so 1.0 and 1.2 give 1.1.
        if (d.myPrim1 >= 0)
            L = (sideLength(d.myPrim1, d.myPoint0, d.myPoint1) + L) * 0.5f;
        // The model's inflate option and the averaged primitive attribute multiply: 1.5 and 1.2 on
        // a side of 1.0 give a rest length of 1.8.
        float s = o >= 0 ? (float)forceModels(o)->getOptions().getOptionF("inflate") : 1.0f;
        if (inflateOff >= 0)
        {
            float a = *gdp->primitives()(d.myPrim0)->castAttribData<float>(inflateOff);
            if (d.myPrim1 >= 0)
                a = 0.5f * (a + *gdp->primitives()(d.myPrim1)->castAttribData<float>(inflateOff));
            s *= a;
        }
        restLengths.append(L * s);
    }
    appendSpringRestLengths();
}

void
clo_LimitStrain::appendSpringRestLengths()
{
    const float hf = (float)h;
    for (int j = 0; j < (int)springCons.entries(); ++j)
    {
        const CLO_SolverInstance::clo_SpringCon &c = springCons(j);
        // A spring's rest length is the distance its ends would have after this step at the
        // velocities on entry, so it is strained only by what the corrections change.
        const UT_Vector3 p = x(c.point) + hf * v(c.point);
        const UT_Vector3 q =
            c.otherPoint < 0 ? c.goalPosition : x(c.otherPoint) + hf * v(c.otherPoint);
        restLengths.append((p - q).length());
    }
}

void
clo_LimitStrain::predict()
{
    const float hf = (float)h;
    for (int i = 0; i < (int)x.entries(); ++i)
        predicted(i) = x(i) + hf * (v(i) + velocityChange(i));
}

bool
clo_LimitStrain::doAllEdgesStrainAndRate(int &strainIterCount, int &rateIterCount)
{
    strainIterCount = 0;
    rateIterCount = 0;
    bool ok = true;
    // The result of the strain pass is not used, because doAllEdges reports failure only for the
    // strain rate. The rate pass starts from the velocities that strain limiting left.
    if (strainIters > 0)
        doAllEdges(strainIterCount, CLOLS_STRAIN, strainIters, true);
    if (rateIters > 0)
        ok = doAllEdges(rateIterCount, CLOLS_STRAINRATE, rateIters, false);
    if (!ok)
    {
        float strain, measure;
        // After a failure each edge is measured once more with fixing off, purely so that doEdge
        // sets the clotherror bits.
        for (int k = 0; k < geometryHandle.getNumEdges(); ++k)
        {
            doEdge(k, strain, measure, CLOLS_STRAIN, false);
            doEdge(k, strain, measure, CLOLS_STRAINRATE, false);
        }
    }
    // From here v contains velocityChange, which is not cleared, so another predict on this object
    // would count it twice.
    v += velocityChange;
    GU_Detail *gdp = geometryHandle.getGdp();
    const int bip = vecOffset(gdp->pointAttribs(), "fstretchbiphasic");
    const float hf = (float)h;
    for (int i = 0; i < (int)x.entries(); ++i)
    {
        // The force that gives this velocity change in one step: 0.01 kg and 0.2 m/s over 0.005 s
        // make 0.4 N.
        const UT_Vector3 f = velocityChange(i) * (masses(i) / hf);
        if (bip >= 0)
            *gdp->points()(i)->castAttribData<UT_Vector3>(bip) += f;
        if (geometryHandle.getNumFusedPoints(i) > 1)
            constraintForce(i) += f;
    }
    return ok;
}

// With 10 edges, item 12 is spring 2. p1 comes back negative for a spring tied to a goal position.
void
clo_LimitStrain::itemPoints(int k, int &p0, int &p1) const
{
    const int E = geometryHandle.getNumEdges();
    if (k < E)
    {
        p0 = geometryHandle.getEdge(k).myPoint0;
        p1 = geometryHandle.getEdge(k).myPoint1;
    }
    else
    {
        p0 = springCons(k - E).point;
        p1 = springCons(k - E).otherPoint;
    }
}

// In Jacobi mode an iteration measures the items against the same predicted positions, then
// applies the averaged corrections. Otherwise it applies the first correction it finds and starts
// over at item 0, so maxIter then bounds single corrections. Both stop after an iteration that
// corrects nothing.
bool
clo_LimitStrain::doAllEdges(int &iterCount, clols_Action action, int maxIter, bool jacobi)
{
    const int n = (int)x.entries();
    const int items = geometryHandle.getNumEdges() + (int)springCons.entries();
    const float hf = (float)h;
    if (!jacobi)
        predict();
    float maxMeasure = 0;
    int iter = 0;
    // Jacobi sweeps: an item left alone (no correction) whose points'
    // predicted positions are bitwise those it was measured with measures
    // the same again; its measure is kept instead.
    std::vector<char> kept, moved;
    std::vector<float> keptMeasure;
    std::vector<UT_Vector3> before;
    if (jacobi)
    {
        kept.assign((size_t)items, 0);
        keptMeasure.assign((size_t)items, 0.0f);
        moved.assign((size_t)n, 1);
    }
    while (iter < maxIter)
    {
        if (jacobi)
        {
            if (iter > 0)
                before.assign(predicted.array(), predicted.array() + n);
            predict();
            if (iter > 0)
                for (int i = 0; i < n; ++i)
                    moved[(size_t)i] =
                        std::memcmp(&before[(size_t)i], &predicted(i), sizeof(UT_Vector3)) != 0;
        }
        maxMeasure = 0;
        bool changed = false;
        corrections.zero();
        counts.constant(0);
        for (int k = 0; k < items; ++k)
        {
            float strain, measure;
            if (jacobi && kept[(size_t)k])
            {
                int p0, p1;
                itemPoints(k, p0, p1);
                if (!moved[(size_t)p0] && (p1 < 0 || !moved[(size_t)p1]))
                {
                    measure = keptMeasure[(size_t)k];
                    // A NaN measure becomes infinity; std::max would drop it here, and the test at
                    // the end would pass.
                    maxMeasure = std::isnan(measure) ? INFINITY : std::max(maxMeasure, measure);
                    continue;
                }
            }
            const int r = doEdge(k, strain, measure, action, fix);
            maxMeasure = std::isnan(measure) ? INFINITY : std::max(maxMeasure, measure);
            if (jacobi)
            {
                int p0, p1;
                itemPoints(k, p0, p1);
                // only items whose points are in range are kept
                kept[(size_t)k] = r != 2 && r != 3 && p0 >= 0 && p0 < n && p1 < n;
                keptMeasure[(size_t)k] = measure;
            }
            if (r != 2 && r != 3)
                continue;
            changed = true;
            if (!jacobi)
            {
                int p0, p1;
                if (k < geometryHandle.getNumEdges())
                {
                    p0 = geometryHandle.getEdge(k).myPoint0;
                    p1 = geometryHandle.getEdge(k).myPoint1;
                }
                else
                {
                    p0 = springCons(k - geometryHandle.getNumEdges()).point;
                    p1 = springCons(k - geometryHandle.getNumEdges()).otherPoint;
                }
                for (int p : {p0, p1})
                {
                    if (p < 0)
                        continue;
                    // A single item contributed, so its correction is added without averaging and
                    // only its own points need new predictions.
                    velocityChange(p) += corrections(p);
                    predicted(p) = x(p) + hf * (v(p) + velocityChange(p));
                }
                break;
            }
        }
        if (jacobi)
        {
            // Each correction was computed as if it acted alone; the sum of three on one point
            // would overshoot, so it is divided by the count.
            for (int i = 0; i < n; ++i)
                if (counts(i) > 0)
                    corrections(i) *= 1.0f / (float)counts(i);
            velocityChange += corrections;
        }
        ++iter;
        if (!changed)
            break;
    }
    // The last iteration may have stopped at a correction, leaving maxMeasure with only some items
    // and with older positions, so the items are measured again without fixing.
    if (!jacobi && iter == maxIter)
    {
        maxMeasure = 0;
        for (int k = 0; k < items; ++k)
        {
            float strain, measure;
            doEdge(k, strain, measure, action, false);
            maxMeasure = std::isnan(measure) ? INFINITY : std::max(maxMeasure, measure);
        }
    }
    iterCount = iter;
    // Only a strain rate above 1.1 times its limit fails the pass: with strainRate 0.1, a strain
    // of 0.105 is tolerated and 0.12 is not. Compression never raises the measure.
    return !(action == CLOLS_STRAINRATE && maxMeasure > 1.1f);
}

bool
clo_LimitStrain::hasExplodedEdge() const
{
    const float hf = (float)h;
    for (int k = 0; k < geometryHandle.getNumEdges(); ++k)
    {
        const float rest = restLengths(k);
        if (firstEntry(k) == 0 || !(rest > 0))
            continue;
        const sim_EdgeDataEntry &d = geometryHandle.getEdge(k);
        const UT_Vector3 a = x(d.myPoint0) + hf * v(d.myPoint0);
        const UT_Vector3 b = x(d.myPoint1) + hf * v(d.myPoint1);
        // 101 times the rest length is a strain of 100, the bound past which doEdge only reports
        // an edge instead of correcting it. The negated comparison makes a NaN length count as
        // exploded.
        if (!((b - a).length() <= 101 * rest))
            return true;
    }
    return false;
}

// Measures one item and, with doFix, adds its correction to corrections, counts and the constraint
// force. Returns 0 when it is within limits or skipped, 1 when the correction could not be
// applied, 2 after correcting compression, 3 after correcting stretch and 4 when an excess is only
// reported.
int
clo_LimitStrain::doEdge(int k, float &strain, float &measure, clols_Action action, bool doFix)
{
    strain = 0;
    measure = 0;
    const int E = geometryHandle.getNumEdges();
    GU_Detail *gdp = geometryHandle.getGdp();
    int o = -1, p0, p1;
    UT_Vector3 c, d;
    const sim_EdgeDataEntry *edge = nullptr;
    if (k < E)
    {
        edge = &geometryHandle.getEdge(k);
        int id;
        geometryHandle.getEdgeIds(k, o, id);
        if (firstEntry(k) == 0)
            return 0;
        p0 = edge->myPoint0;
        p1 = edge->myPoint1;
        c = x(p1);
        d = predicted(p1) - predicted(p0);
    }
    else
    {
        const CLO_SolverInstance::clo_SpringCon &s = springCons(k - E);
        p0 = s.point;
        p1 = s.otherPoint;
        if (p1 < 0)
        {
            c = s.goalPosition;
            d = c - predicted(p0);
        }
        else
        {
            c = x(p1);
            d = predicted(p1) - predicted(p0);
        }
    }
    // len is the squared length until the root is taken. At 1 the root changes nothing, and a
    // vanishing vector must not be divided by its length.
    float len = d.length2();
    UT_Vector3 u = d;
    if (len > 1.1754944e-38f && len != 1)
    {
        len = std::sqrt(len);
        u = d / len;
    }
    double rest, stretch, compress;
    if (action == CLOLS_STRAIN)
    {
        rest = restLengths(k);
        if (edge)
        {
            // Limits are signed strains, so the compression option is negated: 0.2 allows
            // shrinking to 0.8 of the rest length. Vertex attributes, averaged over the two
            // triangles, replace the options where present.
            compress = -biphasicCompress(o);
            stretch = biphasicStretch(o);
            const EdgeInfo &info = edgeInfos(k);
            auto vertexValue = [&](int off) {
                double val =
                    *gdp->primitives()(edge->myPrim0)->getVertex(info.vertex0).castAttribData<float>(off);
                if (edge->myPrim1 >= 0 && info.vertex1 >= 0)
                    val = 0.5 * (val + *gdp->primitives()(edge->myPrim1)
                                            ->getVertex(info.vertex1)
                                            .castAttribData<float>(off));
                return val;
            };
            if (compressMaxOffset >= 0 && info.vertex0 >= 0)
                compress = -vertexValue(compressMaxOffset);
            if (stretchMaxOffset >= 0 && info.vertex0 >= 0)
                stretch = vertexValue(stretchMaxOffset);
        }
        else
        {
            // A spring may shrink to nothing but stretch by only 10 percent.
            compress = -1.0;
            stretch = 0.1;
        }
    }
    else
    {
        // Here the reference is the length at the start of the step, so strain becomes the
        // relative change within the step.
        rest = (c - x(p0)).length();
        stretch = strainRate;
        compress = -strainRate;
    }
    // Keeps both limits off zero; stretch is a divisor below.
    stretch = std::max(stretch, 0.0001);
    compress = std::min(compress, -0.0001);
    // An item without rest length has no strain: it is left alone.
    if (!(rest > 0))
        return 0;
    strain = (float)(len / rest - 1);
    // A model that is not biphasic has no strain limit; its strain rate is still measured and
    // reported, but not corrected.
    if (o >= 0 && !biphasic(o))
    {
        doFix = false;
        if (action == CLOLS_STRAIN)
            return 0;
    }
    int r = 0;
    double corr = 0;
    if (strain < 0)
    {
        if (strain - compress < -0.001)
        {
            corr = len - rest * (1 + compress);
            r = doFix ? 2 : 4;
        }
    }
    else
    {
        measure = (float)std::fabs(strain / stretch);
        if (strain - stretch > 0.001)
        {
            // The signed excess over the limit: rest 1, stretch 0.1 and len 1.3 give 0.2, which
            // pulls the ends together. In the branch above, rest 1, compress -0.2 and len 0.7 give
            // -0.1, which pushes them apart.
            corr = len - rest * (1 + stretch);
            r = doFix ? 3 : 4;
            if (strain > 100)
                r = 4;
        }
    }
    if (r == 2 || r == 3)
    {
        // The velocity that removes the excess within one step, along the line from p0 to p1: 0.2
        // m over 0.01 s is 20 m/s.
        const UT_Vector3 dv = u * (float)(corr / h);
        if (!distributeDeltav(dv, corrections, &counts, constraintForce, dofFilter, masses,
                              (float)h, p0, p1))
            return 1;
    }
    if (r == 4 && edge)
    {
        // Created on first need with 0 as default. Bits are or-ed in, so a vertex value of 3
        // records an excess of both strain and strain rate; springs have no vertex to mark.
        int err = gdp->vertexAttribs().getOffset("clotherror", 4, GB_ATTRIB_INT);
        if (err < 0)
        {
            const int zero = 0;
            err = gdp->vertexAttribs().append("clotherror", 4, GB_ATTRIB_INT, &zero);
        }
        const int bit = action == CLOLS_STRAIN ? 1 : 2;
        const EdgeInfo &info = edgeInfos(k);
        if (info.vertex0 >= 0)
            *gdp->primitives()(edge->myPrim0)->getVertex(info.vertex0).castAttribData<int>(err) |=
                bit;
        if (edge->myPrim1 >= 0 && info.vertex1 >= 0)
            *gdp->primitives()(edge->myPrim1)->getVertex(info.vertex1).castAttribData<int>(err) |=
                bit;
    }
    return r;
}
