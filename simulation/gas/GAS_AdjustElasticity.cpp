/*
 * Lets rest lengths stored between nearby points drift towards the current distances, once a pair
 * is stretched or squeezed past a yield margin. A solve locks the geometry, sizes two per-point
 * arrays in one thread, then splits the points among parallel jobs. Per point, a job unpacks the
 * old lengths into a scratch table indexed by partner number, derives new ones from a fresh
 * neighbour search and packs them back. The sizing must come first, because the jobs look the
 * arrays up by name and quit when one is missing. A job writes only to points in its own range and
 * reads just positions of others.
 */
#include "GAS_AdjustElasticity.h"

#include "GAS_Elasticity.h"
#include "GAS_SPH.h"
#include "GB_Attribute.h"
#include "GEO_AttributeHandle.h"
#include "GEO_Point.h"
#include "GU_Detail.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "SIM_DopDescription.h"
#include "SIM_GeometryCopy.h"
#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_PtrArray.h"
#include "UT_ThreadedAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Parallel arrays on each point: slot k of one holds a rest length, slot k of the other the
// partner's point number, and -1 in both marks a free slot.
const char *const theLengths = "springlengths";
const char *const theIndices = "springindices";

// Components of a point attribute, 0 when it is missing.
int
capacityOf(GU_Detail *gdp, const char *name)
{
    const GB_Attribute *a = gdp->pointAttribs().find(name);
    // Sizes are in bytes and both component types take 4, so 120 bytes give 30 slots.
    return a ? a->getSize() / 4 : 0;
}

// Every component defaults to -1 (int) or -1.0 (float).
void
create(GU_Detail *gdp, const char *name, int capacity, GB_AttribType type)
{
    // With no points, or none that has a neighbour, the wanted capacity is -1 or 0 and no
    // attribute is made.
    if (capacity < 1)
        return;
    std::vector<int32> defaults((size_t)capacity, -1);
    if (type == GB_ATTRIB_FLOAT)
    {
        const float minus = -1.0f;
        // The defaults go to append as raw bytes, so for a float attribute the bit pattern of
        // -1.0f is copied into the integer buffer; converting the value would store an integer
        // instead.
        for (int32 &d : defaults)
            std::memcpy(&d, &minus, 4);
    }
    gdp->pointAttribs().append(name, capacity * 4, type, defaults.data());
}

void
grow(GU_Detail *gdp, const char *name, int oldcapacity, int newcapacity)
{
    if (newcapacity <= oldcapacity || oldcapacity < 0)
        return;
    const GB_Attribute *a = gdp->pointAttribs().find(name);
    if (!a)
        return;
    // The added components repeat the first one's default (-1).
    gdp->pointAttribs().grow(name, oldcapacity * 4, a->getType(),
                             (newcapacity - oldcapacity) * 4);
}
} // namespace

GAS_AdjustElasticity::GAS_AdjustElasticity(const SIM_DataFactory *factory)
    : GAS_SubSolver(factory)
{
}

GAS_AdjustElasticity::~GAS_AdjustElasticity() {}

bool
GAS_AdjustElasticity::solveGasSubclass(SIM_Engine &, SIM_Object *obj, SIM_Time,
                                       SIM_Time timestep)
{
    // Switched off, the step still succeeds and leaves the stored springs as they are.
    if (!getOptions().getOptionB("doelasticity"))
        return true;
    SIM_GeometryCopy *geo = getGeometryCopy(obj, "geo");
    if (!geo)
        return true;
    GU_DetailHandle gdh = geo->lockGeometry();
    GU_Detail *gdp = gdh.writeLock();
    if (gdp)
    {
        GAS_SPH sph;
        if (sph.initialize(gdp, true, nullptr, 1.0f, true))
        {
            resizeSpringAttributes(gdp, sph);
            const float y = (float)getOptions().getOptionF("yieldratio");
            const float c = (float)getOptions().getOptionF("plasticityconst");
            UT_ThreadedAlgorithm::runInvokePartial(
                this, &GAS_AdjustElasticity::adjustSpringsInvokePartial,
                std::make_tuple(gdp, &sph, y, c, timestep));
        }
    }
    geo->releaseGeometry();
    if (gdp)
        gdh.unlock(gdp);
    return true;
}

// Slots needed per point: the largest result of a neighbour search over all points, less one
// because the point itself takes no slot. A largest result of 31 gives 30. Returns -1 for empty
// geometry.
int
GAS_AdjustElasticity::getAttribSize(GU_Detail *gdp, GAS_SPH &sph)
{
    const int n = (int)gdp->points().entries();
    if (n == 0)
        return -1;
    int most = 0;
    UT_PtrArray<GEO_Point *> close;
    for (int i = 0; i < n; ++i)
    {
        const UT_Vector4 &p = gdp->points()(i)->getPos();
        sph.findClosePoints(UT_Vector3(p.x(), p.y(), p.z()), close);
        most = std::max(most, (int)close.entries());
    }
    return most - 1;
}

void
GAS_AdjustElasticity::createLengthAttrib(GU_Detail *gdp, int capacity)
{
    create(gdp, theLengths, capacity, GB_ATTRIB_FLOAT);
}

void
GAS_AdjustElasticity::createIndexAttrib(GU_Detail *gdp, int capacity)
{
    create(gdp, theIndices, capacity, GB_ATTRIB_INT);
}

void
GAS_AdjustElasticity::growLengthAttrib(GU_Detail *gdp, int oldcapacity, int newcapacity)
{
    grow(gdp, theLengths, oldcapacity, newcapacity);
}

void
GAS_AdjustElasticity::growIndexAttrib(GU_Detail *gdp, int oldcapacity, int newcapacity)
{
    grow(gdp, theIndices, oldcapacity, newcapacity);
}

// Creates what is missing and enlarges what is too small, but never shrinks. The second look-up
// after each creation catches a capacity below 1, where nothing was made.
void
GAS_AdjustElasticity::resizeSpringAttributes(GU_Detail *gdp, GAS_SPH &sph)
{
    const int s = getAttribSize(gdp, sph);
    if (!gdp->pointAttribs().find(theLengths))
        createLengthAttrib(gdp, s);
    if (!gdp->pointAttribs().find(theLengths))
        return;
    if (!gdp->pointAttribs().find(theIndices))
        createIndexAttrib(gdp, s);
    if (!gdp->pointAttribs().find(theIndices))
        return;
    const int indexcap = capacityOf(gdp, theIndices);
    if (s > indexcap)
    {
        growLengthAttrib(gdp, capacityOf(gdp, theLengths), s);
        growIndexAttrib(gdp, indexcap, s);
    }
}

int
GAS_AdjustElasticity::getSprings(const GEO_AttributeHandle &lengths,
                                 const GEO_AttributeHandle &indices, std::vector<float> &table,
                                 std::vector<int> &partners)
{
    return GAS_Elasticity::getSprings(lengths, indices, table, partners);
}

// Packs the accepted springs into the leading slots without gaps, then frees the old slots behind
// them. With h = 0.1, lengths {0.09, -1, 0.08} and oldcount 4, slots 0 and 1 are filled and slots
// 2 and 3 become -1.
void
GAS_AdjustElasticity::setSprings(GEO_AttributeHandle &lengths, GEO_AttributeHandle &indices,
                                 const UT_PtrArray<GEO_Point *> &neighbours,
                                 const std::vector<float> &restlengths, float h, int oldcount)
{
    // Never past the smaller of the two attributes.
    const int s = GAS_Elasticity::springCapacity(lengths, indices);
    int written = 0;
    for (unsigned e = 0; e < neighbours.entries() && written < s; ++e)
    {
        const float len = restlengths[e];
        // Written as a negated test so that NaN is rejected along with the -1 marker and lengths
        // above h.
        if (!(len > 0 && len <= h))
            continue;
        indices.setI(neighbours(e)->getNum(), written);
        lengths.setF(len, written);
        ++written;
    }
    for (int slot = written; slot < std::min(oldcount, s); ++slot)
    {
        indices.setI(-1, slot);
        lengths.setF(-1.0f, slot);
    }
}

void
GAS_AdjustElasticity::adjustSpringsPartial(GU_Detail *gdp, GAS_SPH *shared, float yield,
                                           float plasticity, SIM_Time timestep,
                                           const UT_JobInfo &info)
{
    const int n = (int)gdp->points().entries();
    std::vector<float> table((size_t)n);
    GAS_SPH own;
    GAS_SPH *sph = shared;
    // The shared search structure serves a lone job only; when there are several, each builds its
    // own.
    if (info.numJobs() != 1 || !sph)
    {
        if (!own.initialize(gdp, false, nullptr, 1.0f, true))
            return;
        sph = &own;
    }
    GEO_AttributeHandle pscale = gdp->getPointAttribute("pscale");
    GEO_AttributeHandle lengths = gdp->getPointAttribute(theLengths);
    GEO_AttributeHandle indices = gdp->getPointAttribute(theIndices);
    if (!pscale.isAttributeValid() || !lengths.isAttributeValid() || !indices.isAttributeValid())
        return;
    // Between points every entry is -1, meaning no spring to that partner. The loop restores this
    // after each point.
    std::fill(table.begin(), table.end(), -1.0f);
    int start, end;
    info.divideWork(n, start, end);
    const float cdt = plasticity * (float)timestep;
    UT_Interrupt *boss = UTgetInterrupt();
    std::vector<int> partners;
    std::vector<float> rest;
    UT_PtrArray<GEO_Point *> close;
    for (int i = start; i < end; ++i)
    {
        // Asked once per 128 points; on an interrupt the points not yet reached keep their old
        // springs.
        if ((i & 127) == 0 && boss->opInterrupt())
            break;
        GEO_Point *pt = gdp->points()(i);
        pscale.setElement(pt);
        lengths.setElement(pt);
        indices.setElement(pt);
        const float h = pscale.getF();
        // Must run before setSprings, which overwrites the same slots; m tells it how many old
        // ones to clear.
        const int m = getSprings(lengths, indices, table, partners);
        const UT_Vector4 &pi = pt->getPos();
        sph->findClosePoints(UT_Vector3(pi.x(), pi.y(), pi.z()), close);
        rest.assign(close.entries(), -1.0f);
        for (unsigned e = 0; e < close.entries(); ++e)
        {
            const GEO_Point *nb = close(e);
            const int j = nb->getNum();
            if (j == i)
                continue;
            const UT_Vector4 &q = nb->getPos();
            const float dx = q.x() - pi.x(), dy = q.y() - pi.y(), dz = q.z() - pi.z(),
                        dw = q.w() - pi.w();
            const float r = std::sqrt(dx * dx + dy * dy + dz * dz + dw * dw);
            // A neighbour at distance h or more keeps the -1 in rest, so an existing spring to it
            // is dropped.
            if (!(r < h))
                continue;
            const float old = table[(size_t)j];
            // A pair without a spring starts at rest length h. As r is below h, such a spring can
            // then only shorten, given a yield ratio of zero or more.
            const float l0 = old > 0 ? old : h;
            float len = l0;
            // Within the margin the length stays; beyond it, it moves by cdt times the excess.
            // With l0 = 0.1, yield 0.1 and cdt 0.5, r = 0.15 exceeds 0.11 by 0.04 and gives 0.12,
            // while r = 0.05 falls 0.04 short of 0.09 and gives 0.08.
            if (r > l0 * (1 + yield))
                len = l0 + cdt * (r - l0 * (1 + yield));
            else if (r < l0 * (1 - yield))
                len = l0 - cdt * (l0 * (1 - yield) - r);
            rest[e] = len;
        }
        setSprings(lengths, indices, close, rest, h, m);
        // Resets just the entries this point used, which costs far less than refilling a table as
        // long as the point list.
        for (int j : partners)
            table[(size_t)j] = -1.0f;
    }
}

const SIM_DopDescription *
GAS_AdjustElasticity::getDopDescription()
{
    static PRM_Name theGeo("geo", "Geometry");
    static PRM_Name theDo("doelasticity", "Enable Elasticity");
    static PRM_Name thePlasticity("plasticityconst", "Plasticity Constant");
    static PRM_Name theYield("yieldratio", "Yield Ratio");
    // The names here must match the strings read in solveGasSubclass. At the default yield ratio
    // of 1 the lower bound is zero, so springs never shorten and lengthen only past twice their
    // rest length.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_STRING, 1, &theGeo),
        PRM_Template(PRM_TOGGLE, 1, &theDo, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &thePlasticity, PRMoneDefaults),
        PRM_Template(PRM_FLT_J, 1, &theYield, PRMoneDefaults),
        PRM_Template()};
    static SIM_DopDescription theDescription(true, "gasadjustelasticity", "Gas Adjust Elasticity",
                                             "Adjust Elasticity", "GAS_AdjustElasticity",
                                             theTemplates);
    theDescription.setDefaultUniqueDataName(1);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(GAS_AdjustElasticity, GAS_SubSolver, "Gas Adjust Elasticity",
                       getDopDescription())
