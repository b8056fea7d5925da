/*
 * Draws an object's point, primitive and vertex attributes and its impacts as coloured guide
 * geometry. buildGuideGeometrySubclass finds the object at the requested time, locks its geometry
 * for reading and the guide for writing, stores both with the time and transform in shared fields,
 * and then runs the four render methods, which read those fields. Which attributes are drawn is
 * decided by virtual-style hooks that fill item lists; the versions here add nothing, so the
 * attribute passes end early unless a hook supplies items. Impacts need no hook and are governed
 * by the show, scale and colour parameters.
 */
#include "SIM_Visualization.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_PrimPoly.h"
#include "SIM_DataFilterAll.h"
#include "SIM_DataFilterByType.h"
#include "SIM_Engine.h"
#include "SIM_Geometry.h"
#include "SIM_GuidePerObject.h"
#include "SIM_GuideTimeDep.h"
#include "SIM_Impacts.h"
#include "SIM_Object.h"
#include "SIM_Utils.h"
#include "UT_DMatrix4.h"
#include "UT_Quaternion.h"
#include "sim_FieldGuide.h"

#include <cmath>
#include <limits>

void
simCreateLine(GU_Detail *gdp, GEO_Point *from, const UT_Vector3 &dir, int coloroffset,
              const UT_Vector3 &color)
{
    // Two vertices, open, and no points made, since the line starts at an existing point and its
    // other end is inserted below.
    GU_PrimPoly *line = GU_PrimPoly::build(gdp, 2, 1, 0);
    if (!line || !from)
        return;
    GEO_Point *to = gdp->insertPoint();
    line->getVertex(0).setPt(from);
    line->getVertex(1).setPt(to);
    const UT_Vector4 &p = from->getPos();
    // dir is an offset from the start, not an end position; w is carried over unchanged.
    to->setPos(UT_Vector4(p.x() + dir.x(), p.y() + dir.y(), p.z() + dir.z(), p.w()));
    sim_FieldGuide::setColor(line->getAttribData(), coloroffset, color);
}

SIM_Visualization::SIM_Visualization(const SIM_DataFactory *factory)
    : SIM_Data(factory), guideOptions(nullptr), sourceGeometry(nullptr), guideGeometry(nullptr),
      guideColorOffset(-1), guideObject(nullptr), guideTransform(nullptr), guideTime(nullptr)
{
}

SIM_Visualization::~SIM_Visualization() = default;

SIM_Guide *
SIM_Visualization::createGuideObjectSubclass() const
{
    // The drawing depends on both the object and the time, as the build below reads both, so the
    // per-object guide is wrapped in the time-dependent one.
    return new SIM_GuideTimeDep<SIM_GuidePerObject>(this);
}

void
SIM_Visualization::buildGuideGeometrySubclass(const SIM_RootData &root, const SIM_Options &options,
                                              const GU_DetailHandle &gdh, UT_DMatrix4 *xform,
                                              const SIM_Time &t) const
{
    const SIM_Object *object =
        static_cast<const SIM_Object *>(SIM_Data::castConstPointerToType(&root, "SIM_Object"));
    // The guide may be asked for a time other than the current one, so everything below uses the
    // object as it was at t, not the root that was passed in.
    const SIM_Object *now = object ? getEngine().getObjectAtTime(*object, t, true) : nullptr;
    const SIM_Geometry *geo = now ? now->getGeometry() : nullptr;
    // Filled in before the detail handle is tested, so a call with a null handle still gets the
    // transform.
    if (xform && now)
        SIMgetGeometryTransform(*xform, *now);
    if (gdh.isNull() || !geo)
        return;
    const GU_DetailHandle srch = geo->getGeometry();
    const GU_Detail *src = srch.isNull() ? nullptr : srch.readLock();
    if (!src)
        return;
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        // The render methods take no arguments and read these fields instead, so all must be set
        // before the first call. They are borrowed pointers: the details are usable only while the
        // locks are held, and the options, time and transform belong to the caller.
        guideOptions = &options;
        sourceGeometry = src;
        guideGeometry = gdp;
        guideColorOffset = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
        guideObject = now;
        guideTransform = xform;
        guideTime = &t;
        renderPointAttribs();
        renderPrimAttribs();
        renderVertexAttribs();
        renderImpacts();
    }
    // Both locks are held until all drawing is done, because the render methods read the source
    // while they write the guide.
    gdh.unlock(gdp);
    srch.unlock(src);
}

// An empty list means nothing to draw. An override appends items, each a colour with the offsets
// of the attributes to sum, and may change the scale, which the caller presets to 1.
void
SIM_Visualization::getPointVectorAttribs(simVisualizationItemArray &, fpreal32 &) const
{
}

void
SIM_Visualization::getPointQuaternionAttribs(simVisualizationItemArray &, UT_Vector3Array &,
                                             fpreal32 &) const
{
}

void
SIM_Visualization::getPrimFloatAttribs(simVisualizationItemArray &, fpreal32 &) const
{
}

void
SIM_Visualization::getEdgeFloatAttribs(simVisualizationItemArray &, fpreal32 &) const
{
}

// Receives each triangle corner's summed colour from renderVertexAttribs; nothing is drawn here.
void
SIM_Visualization::highlightEdge(const GEO_PrimPoly *, int, const UT_Vector3 &) const
{
}

namespace
{
UT_Vector3
vectorAt(const GEO_Point *pt, int offset)
{
    const fpreal32 *v = pt->castAttribData<fpreal32>(offset);
    return UT_Vector3(v[0], v[1], v[2]);
}

UT_Quaternion
quaternionAt(const GEO_Point *pt, int offset)
{
    const fpreal32 *v = pt->castAttribData<fpreal32>(offset);
    return UT_Quaternion(v[0], v[1], v[2], v[3]);
}
} // namespace

void
SIM_Visualization::renderPointAttribs() const
{
    simVisualizationItemArray vectors, quats;
    UT_Vector3Array axes;
    fpreal32 vscale = 1, qscale = 1;
    getPointVectorAttribs(vectors, vscale);
    getPointQuaternionAttribs(quats, axes, qscale);
    if (!vectors.entries() && !quats.entries())
        return;
    GU_Detail *gdp = guideGeometry;
    for (int p = 0; p < sourceGeometry->getNumPoints(); ++p)
    {
        const GEO_Point *src = sourceGeometry->points()(p);
        GEO_Point *guidept = nullptr;
        // The guide point is made on first use and shared by all lines of this source point, so
        // points with nothing to draw add nothing to the guide.
        auto guidePoint = [&]() {
            if (!guidept)
            {
                guidept = gdp->insertPoint();
                guidept->setPos(src->getPos());
            }
            return guidept;
        };
        for (unsigned i = 0; i < vectors.entries(); ++i)
        {
            const simVisualizationItem &item = vectors(i);
            UT_Vector3 sum(0, 0, 0);
            // An item's attributes are added into one line: (1, 0, 0) and (0, 2, 0) with a scale
            // of 0.5 draw (0.5, 1, 0).
            for (unsigned k = 0; k < item.attribOffsets.entries(); ++k)
                sum += vectorAt(src, item.attribOffsets(k));
            sum *= vscale;
            if (sum.length2() > 0)
                simCreateLine(gdp, guidePoint(), sum, guideColorOffset, item.itemColor);
        }
        for (unsigned j = 0; j < quats.entries(); ++j)
        {
            const simVisualizationItem &item = quats(j);
            // Axes pair with the quaternion items by index; an item without an axis uses the zero
            // vector, which gives a line of no length.
            const UT_Vector3 axis = j < axes.entries() ? axes(j) : UT_Vector3(0, 0, 0);
            UT_Vector3 sum(0, 0, 0);
            // Each quaternion turns the item's axis, and the turned axes are summed, so one line
            // shows where the axis points.
            for (unsigned k = 0; k < item.attribOffsets.entries(); ++k)
                sum += quaternionAt(src, item.attribOffsets(k)).rotate(axis);
            sum *= qscale;
            simCreateLine(gdp, guidePoint(), sum, guideColorOffset, item.itemColor);
        }
    }
}

void
SIM_Visualization::renderPrimAttribs() const
{
    simVisualizationItemArray items;
    fpreal32 scale = 1;
    getPrimFloatAttribs(items, scale);
    if (!items.entries())
        return;
    GU_Detail *gdp = guideGeometry;
    for (int i = 0; i < sourceGeometry->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = sourceGeometry->primitives()(i);
        if (!SIMisTri(*prim))
            continue;
        UT_Vector3 pos[3];
        UT_Vector3 c(0, 0, 0);
        for (int k = 0; k < 3; ++k)
        {
            const UT_Vector4 &p = prim->getVertex(k).getPt()->getPos();
            pos[k] = UT_Vector3(p.x(), p.y(), p.z());
            c += pos[k];
        }
        c /= 3.0f;
        UT_Vector3 n = prim->computeNormal();
        const float area = prim->calcArea();
        const float l2 = n.length2();
        // A normal near zero, as from a degenerate triangle, is left alone to avoid dividing by
        // almost nothing; one already of unit length needs no division.
        if (l2 > std::numeric_limits<float>::min() && l2 != 1.0f)
            n /= std::sqrt(l2);
        // The offset grows with the triangle's size, so it looks alike at any scale: an area of 4
        // gives 2 / 20 = 0.1.
        n *= std::sqrt(area) / 20.0f;
        UT_Vector3 color(0, 0, 0);
        for (unsigned j = 0; j < items.entries(); ++j)
            for (unsigned k = 0; k < items(j).attribOffsets.entries(); ++k)
                color += items(j).itemColor *
                         (*prim->castAttribData<fpreal32>(items(j).attribOffsets(k)) * scale);
        // One copy is lifted along the normal and one against it, so the colour shows on both
        // sides and does not coincide with the surface.
        for (float side : {1.0f, -1.0f})
        {
            GU_PrimPoly *tri = GU_PrimPoly::build(gdp, 3, 0, 1);
            if (!tri)
                return;
            // Each corner moves a quarter of the way to the centre, so neighbouring triangles stay
            // visibly apart: a corner 4 units from the centre lands 3 from it, before the normal
            // offset.
            for (int k = 0; k < 3; ++k)
                tri->getVertex(k).getPt()->setPos(c * 0.25f + pos[k] * 0.75f + n * side);
            sim_FieldGuide::setColor(tri->getAttribData(), guideColorOffset, color);
        }
    }
}

void
SIM_Visualization::renderVertexAttribs() const
{
    simVisualizationItemArray items;
    fpreal32 scale = 1;
    getEdgeFloatAttribs(items, scale);
    if (!items.entries())
        return;
    for (int i = 0; i < sourceGeometry->getNumPrimitives(); ++i)
    {
        const GEO_Primitive *prim = sourceGeometry->primitives()(i);
        if (!SIMisTri(*prim))
            continue;
        for (int k = 0; k < 3; ++k)
        {
            UT_Vector3 color(0, 0, 0);
            // The values are read from vertex k, and k is passed on as the index to highlight.
            const GEO_Vertex &vtx = prim->getVertex(k);
            for (unsigned j = 0; j < items.entries(); ++j)
                for (unsigned o = 0; o < items(j).attribOffsets.entries(); ++o)
                    color += items(j).itemColor *
                             (*vtx.castAttribData<fpreal32>(items(j).attribOffsets(o)) * scale);
            // The cast holds because SIMisTri has let only polygons through.
            highlightEdge(static_cast<const GEO_PrimPoly *>(prim), k, color);
        }
    }
}

void
SIM_Visualization::renderImpacts() const
{
    if (!getShowImpacts() || !guideObject)
        return;
    const UT_Vector3 color = getImpactColor();
    const fpreal32 scale = getImpactScale();
    const bool substeps = getShowSubstepImpacts();
    const bool byimpulse = getImpactScaleByImpulse();
    const bool asvector = getImpactShowAsVector();
    SIM_ConstDataArray found;
    guideObject->filterConstSubData(found, nullptr, SIM_DataFilterByType("SIM_Impacts"), nullptr,
                                    SIM_DataFilterAll());
    // Points are drawn through the inverse of the guide's transform, so that applying that
    // transform on display brings them back to the recorded impact positions. Without a transform
    // the identity leaves them as they are.
    UT_DMatrix4 m(1.0);
    if (guideTransform)
    {
        m = *guideTransform;
        m.invert();
    }
    GU_Detail *gdp = guideGeometry;
    auto place = [&](const UT_Vector3 &p) {
        const UT_Vector3 q = rowVecMult(p, m);
        GEO_Point *pt = gdp->insertPoint();
        pt->setPos(q);
        return pt;
    };
    for (unsigned d = 0; d < found.entries(); ++d)
    {
        const SIM_Impacts *impacts =
            static_cast<const SIM_Impacts *>(SIM_Data::castConstPointerToType(found(d), "SIM_Impacts"));
        if (!impacts)
            continue;
        for (int i = 0; i < impacts->getNumImpacts(); ++i)
        {
            const int flags = impacts->getFlags(i);
            // Impacts with bit 1 set are never drawn; bit 2 only affects the length below.
            if (flags & 1)
                continue;
            // Unless substeps are wanted, impacts earlier than the guide's time are dropped. The
            // small tolerance keeps those that differ by rounding: at time 1.0 an impact at 0.99
            // goes, one at 0.999999 stays.
            if (!substeps && impacts->getTime(i) - *guideTime < -1e-5)
                continue;
            // Without bit 2 the line is twice as long: a scale of 0.5 gives 1 instead of 0.5, and
            // an impulse of 3 then makes that 3 instead of 1.5.
            fpreal32 len = (flags & 2) ? scale : 2 * scale;
            if (byimpulse)
                len *= impacts->getImpulse(i);
            const UT_Vector3 &pos = impacts->getPosition(i);
            const UT_Vector3 &nml = impacts->getNormal(i);
            // Starts as an open polygon with no vertices; the branches below append two or three.
            GU_PrimPoly *poly = GU_PrimPoly::build(gdp, 0, 1, 0);
            if (!poly)
                return;
            // A vector runs from the impact along its normal. Otherwise the line passes through
            // the impact and reaches equally far to both sides, so it is twice as long in all.
            if (asvector)
            {
                poly->appendVertex(place(pos));
                poly->appendVertex(place(pos + nml * len));
            }
            else
            {
                poly->appendVertex(place(pos + nml * len));
                poly->appendVertex(place(pos));
                poly->appendVertex(place(pos - nml * len));
            }
            sim_FieldGuide::setColor(poly->getAttribData(), guideColorOffset, color);
        }
    }
}
