/*
 * Turns a named geometry into triangles and line segments for the renderer, but not before the
 * renderer first asks something of the object that stands in for it. addToRenderer works out only
 * the bounds and registers the object; scanRow, writePostScript and isOccluder each call build,
 * which does its work once. build places the points, by UV or by the transform, and
 * buildRenderObjects converts the geometry, sends out open curves as lines, sorts out which
 * triangle edges to draw from the faces beside them, and sends out the triangles. The reference
 * count of the named entry decides whether its geometry may be changed in place.
 */
#include "OSTIK_Detail.h"

#include "OSTIK_Line.h"
#include "OSTIK_NamedGeometry.h"
#include "OSTIK_Poly.h"
#include "OSTIK_RenderContext.h"
#include "OSTIK_Renderer.h"

#include "GB_Attribute.h"
#include "GB_Group.h"
#include "GB_PointGroup.h"
#include "GEO_Face.h"
#include "GEO_Point.h"
#include "GEO_PrimBBox.h"
#include "GEO_PrimTypeCompat.h"
#include "GEO_PointRefArray.h"
#include "GQ_Detail.h"
#include "GU_ConvertParms.h"
#include "GU_Detail.h"
#include "UT_BoundingBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Shared by all details, so triangle ids run on from one geometry to the next. It is kept to 24
// bits and goes from 16777215 back to 0, because the bits above hold flags.
static uint32 thePolyCounter = 0;

// These bits live in the flags of the GQ edges. classify sets them, and buildRenderObjects reads
// OUTLINE and CREASE to choose the edges that are drawn and coloured.
static const uint32 VISITED = 1048576;
static const float theMaxLOD = 32.0f;
static const uint32 OUTLINE = 4;
static const uint32 CREASE = 8;

OSTIK_Detail::OSTIK_Detail(const char *name, const UT_Matrix4 &xform, float lod)
    : myEntry(OSTIK_NamedGeometry::find(name)), myXform(xform), myLOD(lod)
{
    // The reference is held until the destructor gives it back. A count above one is what makes
    // build work on a copy.
    if (myEntry)
        OSTIK_NamedGeometry::addReference(myEntry, 1);
}

OSTIK_Detail::~OSTIK_Detail()
{
    if (myEntry)
        OSTIK_NamedGeometry::addReference(myEntry, -1);
}

uint32
OSTIK_Detail::polygonCounter()
{
    return thePolyCounter & 0xFFFFFFu;
}

int
OSTIK_Detail::addToRenderer(OSTIK_Renderer &r, OSTIK_RenderContext &ctx)
{
    // Without geometry or bounds the object deletes itself and returns 0, so it must have been
    // made with new and the caller must not use the pointer after that.
    if (!myEntry || !myEntry->myGeometry)
    {
        delete this;
        return 0;
    }
    GU_Detail *gdp = myEntry->myGeometry;
    UT_BoundingBox box;
    bool ok;
    if (const char *uv = r.getUVAttribute())
    {
        // In UV mode the box comes from the attribute, on points first and then on vertices. The
        // shift by half must match the one in prepareUV: UVs from 0 to 1 give a box from -0.5 to
        // 0.5 at z = 1.
        ok = gdp->getPointAttribBBox(uv, &box) || gdp->getVertexAttribBBox(uv, &box);
        if (ok)
            box.setBounds(box.xmin() - 0.5f, box.ymin() - 0.5f, 1.0f, box.xmax() - 0.5f,
                          box.ymax() - 0.5f, 1.0f);
    }
    else
    {
        ok = GEO_PrimBBox::detailBBox(*gdp, &box);
        if (ok)
            box.transform(myXform);
    }
    if (!ok)
    {
        delete this;
        return 0;
    }
    // The widest line sets how far the bounds grow. Point widths win over vertex widths and those
    // over primitive widths, in the same order as in buildRenderObjects.
    float widest = 0;
    const int pw = gdp->pointAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT);
    const int vw = gdp->vertexAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT);
    const int rw = gdp->primitiveAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT);
    if (pw >= 0)
    {
        for (int i = 0; i < gdp->getNumPoints(); ++i)
            widest = std::max(widest, *gdp->points()(i)->castAttribData<float>(pw));
    }
    else if (vw >= 0)
    {
        for (int i = 0; i < gdp->getNumPrimitives(); ++i)
        {
            const GEO_Primitive *p = gdp->primitives()(i);
            for (int v = 0; v < p->getVertexCount(); ++v)
                widest = std::max(widest, *p->getVertex(v).castAttribData<float>(vw));
            // Triangles fall back to primitive widths when the widths are on vertices, so both
            // count here.
            if (rw >= 0)
                widest = std::max(widest, *p->castAttribData<float>(rw));
        }
    }
    else if (rw >= 0)
    {
        for (int i = 0; i < gdp->getNumPrimitives(); ++i)
            widest = std::max(widest, *gdp->primitives()(i)->castAttribData<float>(rw));
    }
    // Widths are in pixels and the margin is in scene units. With no width above zero the
    // context's default line width is used.
    const float margin = widest > 0 ? ctx.pixelsToScene(widest) : ctx.myLineWidth;
    myFirstRow = ctx.projectBounds(box, margin, myFirstCol, myLastCol);
    // The range ends at its first row, since being reached once is enough to build the real
    // objects. A first row of -5 gives a last row of 0.
    myLastRow = std::max(myFirstRow, 0);
    return r.addPolygon(this) ? 1 : 0;
}

int
OSTIK_Detail::scanRow(OSTIK_Renderer &r, OSTIK_RenderContext &, OSTIK_FragmentRow &, int, int)
{
    build(r);
    return 1;
}

void
OSTIK_Detail::writePostScript(OSTIK_Renderer &r, OSTIK_RenderContext &, OSTIK_PSFile &)
{
    build(r);
}

bool
OSTIK_Detail::isOccluder(OSTIK_Renderer &r)
{
    build(r);
    // The object itself hides nothing; the triangles that the build has just added answer for
    // themselves.
    return false;
}

void
OSTIK_Detail::build(OSTIK_Renderer &r)
{
    if (myBuilt || !myEntry || !myEntry->myGeometry)
    {
        myBuilt = 1;
        return;
    }
    // Set before the work starts, so a call that comes back here while objects are being added
    // returns at once.
    myBuilt = 1;
    const char *uv = r.getUVAttribute();
    if (uv)
        prepareUV(myEntry, uv);
    // Fetched only after prepareUV, which may have replaced the entry's geometry. A copy made
    // below also starts from the UV positions.
    GU_Detail *gdp = myEntry->myGeometry;
    GU_Detail *copy = nullptr;
    // building consumes the geometry: a shared entry is built from a copy
    if (myEntry->myRefCount > 1)
    {
        copy = new GU_Detail;
        copy->merge(*gdp);
        gdp = copy;
    }
    // UV positions are already final, so the object's transform applies only outside UV mode.
    if (!uv)
        gdp->transform(myXform);
    buildRenderObjects(r, gdp, myLOD);
    delete copy;
}

void
OSTIK_Detail::prepareUV(OSTIK_NamedGeometry *e, const char *name)
{
    // The flag is on the entry, not on the detail, so details that share the geometry move its
    // points only once.
    if (e->myUVPrepared)
        return;
    e->myUVPrepared = 1;
    GU_Detail *gdp = e->myGeometry;
    int off = gdp->pointAttribs().getOffset(name, 12, GB_ATTRIB_FLOAT);
    if (off < 0)
        off = gdp->pointAttribs().getOffset(name, 12, GB_ATTRIB_VECTOR);
    if (off < 0)
    {
        GB_Attribute *va = gdp->vertexAttribs().find(name, 12, GB_ATTRIB_FLOAT);
        if (!va)
            va = gdp->vertexAttribs().find(name, 12, GB_ATTRIB_VECTOR);
        if (!va)
        {
            std::printf("Warning:  geometry %s is missing the %s attribute\n", e->myName.c_str(),
                        name);
            std::printf("\tThe geometry will not be rendered.\n");
            std::fflush(stdout);
            // The entry keeps a valid but empty geometry, so the code that follows runs as usual
            // and yields no objects.
            delete e->myGeometry;
            e->myGeometry = new GU_Detail;
            return;
        }
        const GB_AttribType type = va->getType();
        const int voff = gdp->vertexAttribs().getOffset(name, 12, type);
        // A point can hold only one value, so points whose vertices disagree are split before the
        // attribute moves to points. Each pass gives the vertices that match the first one a new
        // point and goes on with the rest; the last group keeps the old point. With values A, A, B
        // the two A vertices move to a new point and B stays.
        GEO_PointRefArray refs(*gdp);
        // The count is read anew each time, so points added by the split are visited too. Their
        // vertices already agree, so they are not split again.
        for (int i = 0; i < gdp->getNumPoints(); ++i)
        {
            std::vector<GEO_PointRef> rest = refs(i);
            while (rest.size() > 1)
            {
                const float *first = rest[0].myPrim->getVertex(rest[0].myVertex)
                                         .castAttribData<float>(voff);
                std::vector<GEO_PointRef> same, other;
                for (const GEO_PointRef &ref : rest)
                {
                    const float *v =
                        ref.myPrim->getVertex(ref.myVertex).castAttribData<float>(voff);
                    bool eq = true;
                    for (int k = 0; k < 3; ++k)
                        eq = eq && std::fabs(v[k] - first[k]) <= 0.00005f;
                    (eq ? same : other).push_back(ref);
                }
                if (other.empty())
                    break;
                GEO_Point *np = gdp->insertPoint(gdp->points()(i));
                for (const GEO_PointRef &ref : same)
                {
                    // The reference table has to follow the vertex to its new point, or the later
                    // visit to that point would work from stale references.
                    ref.myPrim->getVertex(ref.myVertex).setPt(np);
                    refs.remove(i, ref);
                    refs.append(np->getNum(), ref);
                }
                rest = other;
            }
        }
        gdp->vertexAttribs().demoteAttrib(va);
        // The attribute now lives on the points, so its offset must be looked up again in that
        // table.
        off = gdp->pointAttribs().getOffset(name, 12, type);
        if (off < 0)
            return;
    }
    for (int i = 0; i < gdp->getNumPoints(); ++i)
    {
        GEO_Point *p = gdp->points()(i);
        const float *v = p->castAttribData<float>(off);
        // Puts the centre of the unit UV square on the z axis, in the plane z = 1: a UV of (0.25,
        // 0.75) goes to (-0.25, 0.25, 1).
        p->setPos(v[0] - 0.5f, v[1] - 0.5f, 1.0f);
    }
}

namespace
{
// The plane n.p + d = 0 of a triangle. back is set when the origin lies on its negative side: with
// n = (0, 0, 1), a triangle at z = 5 has d = -5 and is back, one at z = -5 is not.
struct FacePlane
{
    float n[3];
    float d;
    int back;
};

void
facePlane(const GEO_Primitive *prim, FacePlane &fp)
{
    float P[3][3];
    for (int i = 0; i < 3; ++i)
    {
        const UT_Vector4 &p = prim->getVertex(i).getPt()->getPos();
        P[i][0] = p.x(), P[i][1] = p.y(), P[i][2] = p.z();
    }
    float e[3][3];
    float len[3];
    for (int i = 0; i < 3; ++i)
    {
        for (int k = 0; k < 3; ++k)
            e[i][k] = P[(i + 1) % 3][k] - P[i][k];
        // Squared length; edge i runs from corner i to the next one.
        len[i] = e[i][0] * e[i][0] + e[i][1] * e[i][1] + e[i][2] * e[i][2];
    }
    // the two longest edges, taken in their cyclic order so that their
    // cross product has the orientation of (P1 - P0) x (P2 - P1)
    int drop = 0;
    if (len[1] < len[drop])
        drop = 1;
    if (len[2] < len[drop])
        drop = 2;
    const int a = (drop + 1) % 3, b = (drop + 2) % 3;
    for (int i : {a, b})
        if (len[i] > 1.1754944e-38f && len[i] != 1.0f)
        {
            const float s = 1.0f / std::sqrt(len[i]);
            for (int k = 0; k < 3; ++k)
                e[i][k] *= s;
        }
    // The normal is not brought to unit length: for scaled edges its length is the sine of the
    // angle between them. The sign of d, which sets back, does not depend on that.
    fp.n[0] = e[a][1] * e[b][2] - e[a][2] * e[b][1];
    fp.n[1] = e[a][2] * e[b][0] - e[a][0] * e[b][2];
    fp.n[2] = e[a][0] * e[b][1] - e[a][1] * e[b][0];
    fp.d = -(fp.n[0] * P[0][0] + fp.n[1] * P[0][1] + fp.n[2] * P[0][2]);
    fp.back = fp.d < 0;
}

FacePlane &
planeOf(std::vector<FacePlane> &planes, const GQ_Face *f)
{
    // The user data holds the face's index, which buildRenderObjects must have stored before this
    // is called.
    return planes[size_t(reinterpret_cast<intptr_t>(f->getUserData()))];
}

// Decides whether an edge is drawn, and from which of its two sides. Each side of a shared edge is
// a GQ_Edge of its own and sym is the other one, so the side visited first takes the flag and the
// second finds it there and stays unmarked. That way a shared edge is not drawn twice.
void
classify(GQ_Edge *e, std::vector<FacePlane> &planes)
{
    if (e->getFlags() & VISITED)
        return;
    e->setFlags(VISITED);
    GQ_Face *l = e->lface(), *r = e->rface();
    // An edge with a face on one side only is a border and is drawn whichever way the face looks.
    if (!l || !r)
    {
        e->setFlags(VISITED | OUTLINE);
        return;
    }
    if (l == r)
        return;
    const GQ_Edge *sym = e->sym();
    const GQ_Edge *op = e->oprev();
    // The faces are joined along this edge but hold different points at one of its ends, which
    // counts as a crease.
    const bool crease = (op && op->org() != e->org()) || e->dest() != e->lnext()->org();
    if (crease)
    {
        if (!(sym->getFlags() & CREASE))
        {
            e->setFlags(VISITED | CREASE);
            return;
        }
    }
    // Only an edge between a front and a back face is part of the silhouette.
    if (planeOf(planes, l).back == planeOf(planes, r).back)
        return;
    if (!(sym->getFlags() & (OUTLINE | CREASE)))
        e->setFlags(e->getFlags() | OUTLINE);
}
} // namespace

// Uses up gdp: it is converted, cut into triangles and given extra point attributes. The caller
// must pass geometry that no other detail still needs, which build sees to by copying a shared
// entry.
void
OSTIK_Detail::buildRenderObjects(OSTIK_Renderer &r, GU_Detail *gdp, float lod)
{
    OSTIK_RenderContext &ctx = r.context();
    const int diffuse = r.getShadingModel() < 4 ? gdp->findDiffuseAttribute(GEO_PRIMITIVE_DICT) : -1;
    const int linecolor = gdp->primitiveAttribs().getOffset("linecolor", 12, GB_ATTRIB_FLOAT);
    // Curves prefer linecolor and fall back to the diffuse colour; triangles use diffuse for their
    // fill and linecolor for their edges.
    const int curveColor = linecolor >= 0 ? linecolor : diffuse;
    // kind tells where the widths are: 1 on points, 2 on vertices, 3 on primitives, 0 nowhere.
    // widthOff is an offset into that one table, so the two must change together.
    int kind = 0, widthOff = -1;
    if ((widthOff = gdp->pointAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT)) >= 0)
        kind = 1;
    else if ((widthOff = gdp->vertexAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT)) >= 0)
        kind = 2;
    else if ((widthOff = gdp->primitiveAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT)) >= 0)
        kind = 3;

    GU_ConvertParms parms;
    parms.setFromType(unsigned(-1));
    parms.setToType(GEOPRIMPOLY);
    // the divisions grow with the square of the level of detail: it is
    // bounded so that a command cannot ask for more than memory holds
    float l = lod * r.myLODMultiplier;
    // Written as a negated test so that NaN gets in as well: 40 becomes 32, and NaN becomes 1.
    if (!(l <= theMaxLOD))
        l = std::isnan(l) ? 1.0f : theMaxLOD;
    parms.setLOD(l, l, l);
    if (r.myConsolidate)
    {
        // The two toggles around convert leave just the points it added in the group: the first
        // takes in those already there, the second swaps them for the new ones. Points the
        // geometry came with are thus not in the group that is consolidated.
        GB_Group *g = gdp->pointGroups().newGroup("__ostikConsolidate__", 0);
        if (g)
            g->toggleEntries();
        gdp->convert(parms);
        if (g)
        {
            g->toggleEntries();
            gdp->fastConsolidatePoints(1e-6f, static_cast<GB_PointGroup *>(g));
        }
        gdp->cleanData(nullptr, 0, 0.001f, false);
        if (g)
            gdp->pointGroups().destroy(g);
    }
    else
        gdp->convert(parms);

    // open curves become chains of line segments
    for (int i = gdp->getNumPrimitives() - 1; i >= 0; --i)
    {
        GEO_Primitive *prim = gdp->primitives()(i);
        // the face ids are those of the GEO_Face kinds
        if (!(prim->getPrimitiveId() & GEOPRIMFACE))
            continue;
        const GEO_Face *face = static_cast<const GEO_Face *>(prim);
        const int n = prim->getVertexCount();
        // Closed faces are left for the triangle pass below, and a single vertex makes no segment.
        if (face->isClosed() || n < 2)
            continue;
        const float *color = curveColor >= 0 ? prim->castAttribData<float>(curveColor) : nullptr;
        OSTIK_Line *prev = nullptr;
        for (int v = 1; v < n; ++v)
        {
            const GEO_Vertex &va = prim->getVertex(v - 1), &vb = prim->getVertex(v);
            float wa = ctx.myLineWidth, wb = ctx.myLineWidth;
            if (kind == 1)
                wa = ctx.pixelsToScene(*va.getPt()->castAttribData<float>(widthOff)),
                wb = ctx.pixelsToScene(*vb.getPt()->castAttribData<float>(widthOff));
            else if (kind == 2)
                wa = ctx.pixelsToScene(*va.castAttribData<float>(widthOff)),
                wb = ctx.pixelsToScene(*vb.castAttribData<float>(widthOff));
            else if (kind == 3)
                wa = wb = ctx.pixelsToScene(*prim->castAttribData<float>(widthOff));
            const UT_Vector4 &pa = va.getPt()->getPos(), &pb = vb.getPt()->getPos();
            const float a[3] = {pa.x(), pa.y(), pa.z()}, b[3] = {pb.x(), pb.y(), pb.z()};
            OSTIK_Line *line = new OSTIK_Line(a, b, wa, wb, color);
            // Only consecutive segments that the renderer accepted are joined. A refused one
            // clears prev, so the next accepted segment starts a new chain.
            if (line->addToRenderer(r, ctx) && ctx.mySmoothing)
            {
                if (prev)
                    OSTIK_Line::join(prev, line);
                prev = line;
            }
            else
                prev = nullptr;
        }
    }
    // Vertex widths serve the curves only. From here on the triangles take primitive widths if
    // there are any, and otherwise the default width.
    if (kind == 2)
    {
        widthOff = gdp->primitiveAttribs().getOffset("linewidth", 4, GB_ATTRIB_FLOAT);
        kind = widthOff >= 0 ? 3 : 0;
    }
    // Everything below reads exactly three corners and three edges per face, so this has to come
    // before the planes and the edge walk.
    gdp->convex(3);
    int ptColor = -1, edgeCount = -1;
    if (linecolor >= 0)
    {
        // The point attributes start at zero because they gather a sum of line colours and the
        // number of drawn edges that meet at each point.
        const float zero3[3] = {0, 0, 0};
        const int zero = 0;
        ptColor = gdp->pointAttribs().append("_PtColor_", 12, GB_ATTRIB_FLOAT, zero3);
        edgeCount = gdp->pointAttribs().append("_EdgeCount_", 4, GB_ATTRIB_INT, &zero);
    }
    GQ_Detail gq(gdp, nullptr, -1.0f);
    const int nf = gq.getNumFaces();
    std::vector<FacePlane> planes(static_cast<size_t>(nf));
    // All planes and indices must be in place before the first edge is classified, as classify
    // compares the faces on both sides.
    for (int i = nf - 1; i >= 0; --i)
    {
        GQ_Face *f = gq.getFace(i);
        f->setUserData(reinterpret_cast<void *>(intptr_t(i)));
        facePlane(f->getPrim(), planes[size_t(i)]);
    }
    for (int i = nf - 1; i >= 0; --i)
    {
        GQ_Edge *start = gq.getFace(i)->getEdge();
        GQ_Edge *e = start;
        // Ends the walk after 64 edges should the loop fail to come back to its start.
        int guard = 0;
        do
        {
            classify(e, planes);
            e = e->lnext();
        } while (e && e != start && ++guard < 64);
    }
    auto faceEdges = [](GQ_Face *f, GQ_Edge *out[3]) {
        out[0] = f->getEdge();
        out[1] = out[0]->lnext();
        out[2] = out[1]->lnext();
    };
    auto lineColorOf = [&](GQ_Edge *e, float c[3]) {
        const float *a = e->lface()->getPrim()->castAttribData<float>(linecolor);
        for (int k = 0; k < 3; ++k)
            c[k] = a[k];
        // A crease belongs to both faces and gets the mean of their colours: red (1, 0, 0) beside
        // blue (0, 0, 1) gives (0.5, 0, 0.5). Other edges take the colour of their own face.
        if ((e->getFlags() & CREASE) && e->rface())
        {
            const float *b = e->rface()->getPrim()->castAttribData<float>(linecolor);
            for (int k = 0; k < 3; ++k)
                c[k] = 0.5f * (c[k] + b[k]);
        }
    };
    if (ptColor >= 0 && edgeCount >= 0)
    {
        for (int i = 0; i < nf; ++i)
        {
            GQ_Edge *es[3];
            faceEdges(gq.getFace(i), es);
            for (GQ_Edge *e : es)
            {
                // Only the side that carries the flag is counted, so a shared edge adds its colour
                // once to each of its ends.
                if (!(e->getFlags() & (OUTLINE | CREASE)))
                    continue;
                float c[3];
                lineColorOf(e, c);
                for (GEO_Point *p : {e->org(), e->dest()})
                {
                    if (!p)
                        continue;
                    float *pc = p->castAttribData<float>(ptColor);
                    for (int k = 0; k < 3; ++k)
                        pc[k] += c[k];
                    *p->castAttribData<int>(edgeCount) += 1;
                }
            }
        }
    }
    // One flag per point, as several triangles may share it. Without the flag each of them would
    // divide the colour sum again.
    std::vector<char> averaged(size_t(gdp->getNumPoints()), 0);
    for (int i = nf - 1; i >= 0; --i)
    {
        GQ_Face *f = gq.getFace(i);
        const GEO_Primitive *prim = f->getPrim();
        const FacePlane &fp = planes[size_t(i)];
        GQ_Edge *es[3];
        faceEdges(f, es);
        // The low 24 bits number the triangle and the flags go above them. For edge 1 the outline
        // bit is 0x20000000 and the crease bit 0x04000000, so the two sets do not overlap.
        uint32 id = (thePolyCounter & 0xFFFFFFu) | (fp.back ? uint32(OSTIK_BACKFACING) : 0u);
        thePolyCounter = (thePolyCounter + 1) & 0xFFFFFFu;
        for (int k = 0; k < 3; ++k)
        {
            if (es[k]->getFlags() & OUTLINE)
                id |= 0x40000000u >> k;
            if (es[k]->getFlags() & CREASE)
                id |= 0x08000000u >> k;
        }
        float w[3];
        for (int k = 0; k < 3; ++k)
        {
            if (kind == 1)
                w[k] = ctx.pixelsToScene(
                    *prim->getVertex(k).getPt()->castAttribData<float>(widthOff));
            else if (kind == 3)
                w[k] = ctx.pixelsToScene(*prim->castAttribData<float>(widthOff));
            else
                w[k] = ctx.myLineWidth;
        }
        float P[3][3];
        for (int k = 0; k < 3; ++k)
        {
            const UT_Vector4 &p = prim->getVertex(k).getPt()->getPos();
            P[k][0] = p.x(), P[k][1] = p.y(), P[k][2] = p.z();
        }
        const float plane[4] = {fp.n[0], fp.n[1], fp.n[2], fp.d};
        OSTIK_Poly *poly = new OSTIK_Poly(id, P[0], P[1], P[2], w[0], w[1], w[2], plane);
        if (diffuse >= 0)
        {
            const float *c = prim->castAttribData<float>(diffuse);
            const float rgba[4] = {c[0], c[1], c[2], 1.0f};
            poly->setColor(rgba);
        }
        if (ptColor >= 0 && edgeCount >= 0)
        {
            for (int k = 0; k < 3; ++k)
            {
                // Corner k lies between edge k and the edge before it; for corner 0 these are
                // edges 0 and 2. It needs a colour when either is drawn.
                const uint32 drawn = (es[k]->getFlags() | es[(k + 2) % 3]->getFlags());
                if (!(drawn & (OUTLINE | CREASE)))
                    continue;
                GEO_Point *p = prim->getVertex(k).getPt();
                float *pc = p->castAttribData<float>(ptColor);
                const size_t num = size_t(p->getNum());
                if (num < averaged.size() && !averaged[num])
                {
                    const int cnt = *p->castAttribData<int>(edgeCount);
                    if (cnt > 0)
                        for (int q = 0; q < 3; ++q)
                            pc[q] /= float(cnt);
                    averaged[num] = 1;
                }
                const float rgba[4] = {pc[0], pc[1], pc[2], 1.0f};
                // Slots 3 to 5 take the averaged corner colours, slots 0 to 2 the edge colours set
                // below.
                poly->setOutlineColor(3 + k, rgba);
            }
        }
        if (linecolor >= 0)
        {
            for (int k = 0; k < 3; ++k)
            {
                if (!(es[k]->getFlags() & (OUTLINE | CREASE)))
                    continue;
                float c[3];
                lineColorOf(es[k], c);
                const float rgba[4] = {c[0], c[1], c[2], 1.0f};
                poly->setOutlineColor(k, rgba);
            }
        }
        // Handed over last, once all colours are set; the pointer is not used afterwards.
        poly->addToRenderer(r, ctx);
    }
}
