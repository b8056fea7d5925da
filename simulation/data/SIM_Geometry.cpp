/*
 * Keeps an object's geometry in a shared handle and its placing matrix behind an owned pointer. A
 * read prefers the item's own value and otherwise asks a virtual hook, which a subclass can
 * override to supply a computed one. The handle is replaced through the two setOwnGeometry()
 * overloads, so that preserve requests stay balanced, and copying, loading and blending build on
 * those setters. Saving writes the base data, then an option packet with two flags, then the
 * geometry itself, and loading depends on that same order.
 */
#include "SIM_Geometry.h"

#include "GU_Detail.h"
#include "SIM_Options.h"
#include "SIM_PRMShared.h"
#include "SIM_QueryCombine.h"
#include "SIM_QueryGeometry.h"
#include "UT_IStream.h"

#include <ostream>

SIM_Geometry::SIM_Geometry(const SIM_DataFactory *factory)
    : SIM_Data(factory), SIM_OptionsUser(this), myOwnTransform(nullptr)
{
    setSelectionRepresentsObject(true);
}

SIM_Geometry::~SIM_Geometry()
{
    // Goes through the setter so that the preserve request is taken back before the handle goes
    // away.
    setOwnGeometry((GU_Detail *)nullptr);
    delete myOwnTransform;
}

GU_DetailHandle
SIM_Geometry::getGeometry() const
{
    if (!myOwnGeometry.isNull())
        return myOwnGeometry;
    return getGeometrySubclass();
}

void
SIM_Geometry::getTransform(UT_DMatrix4 &xform) const
{
    if (myOwnTransform)
        xform = *myOwnTransform;
    else
        getTransformSubclass(xform);
}

GU_DetailHandle
SIM_Geometry::getGeometrySubclass() const
{
    // Kept until exit; made on first use by the simulating thread.
    static GU_DetailHandle *theEmpty = nullptr;
    if (!theEmpty)
    {
        theEmpty = new GU_DetailHandle();
        theEmpty->allocateAndSet(new GU_Detail());
    }
    // Items that have no geometry and no override share this one detail, so getGeometry() gives
    // them an empty geometry and not a null handle.
    return *theEmpty;
}

const SIM_Geometry *
SIM_Geometry::castWithGeometry(const SIM_Data *data, GU_DetailHandle &gdh)
{
    const SIM_Geometry *geo =
        static_cast<const SIM_Geometry *>(castConstPointerToType(data, "SIM_Geometry"));
    // Writes gdh even when the cast fails, so a handle left from an earlier call can't pass for a
    // result.
    gdh = geo ? geo->getGeometry() : GU_DetailHandle();
    return gdh.isNull() ? nullptr : geo;
}

void
SIM_Geometry::getTransformSubclass(UT_DMatrix4 &xform) const
{
    xform.identity();
}

void
SIM_Geometry::setOwnGeometry(GU_Detail *gdp)
{
    // The request belongs to the detail held now, so it has to be removed before the handle moves
    // to another one. A non-null own handle thus carries one request from this item.
    if (!myOwnGeometry.isNull())
        myOwnGeometry.removePreserveRequest();
    myOwnGeometry.allocateAndSet(gdp);
    if (!myOwnGeometry.isNull())
        myOwnGeometry.addPreserveRequest();
}

void
SIM_Geometry::setOwnGeometry(const GU_DetailHandle &gdh)
{
    if (!myOwnGeometry.isNull())
        myOwnGeometry.removePreserveRequest();
    myOwnGeometry = gdh;
    if (!myOwnGeometry.isNull())
        myOwnGeometry.addPreserveRequest();
}

void
SIM_Geometry::setOwnTransform(UT_DMatrix4 *xform)
{
    // Setting the matrix that is already held must not reach the delete, which would leave the
    // pointer dangling.
    if (xform == myOwnTransform)
        return;
    delete myOwnTransform;
    myOwnTransform = xform;
}

void
SIM_Geometry::setOwnGeometryCopyOf(const GU_DetailHandle &src)
{
    // The old own geometry is dropped before src is read, so src must not be a reference to
    // myOwnGeometry itself.
    setOwnGeometry(new GU_Detail());
    GU_Detail *dst = myOwnGeometry.writeLock();
    const GU_Detail *from = src.readLock();
    // When there is nothing to copy from, the new detail stays in place, empty.
    if (dst && from)
        dst->duplicate(*from, 0);
    src.unlock(from);
    myOwnGeometry.unlock(dst);
}

void
SIM_Geometry::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    if (!getOptions().hasOption("positionpath"))
    {
        const char *def = SIMpositionpathDefault.getString();
        getOptions().setOptionS("positionpath", def ? def : "");
    }
    setOwnGeometry((GU_Detail *)nullptr);
    setOwnTransform(nullptr);
}

void
SIM_Geometry::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_Geometry *src =
        static_cast<const SIM_Geometry *>(castConstPointerToType(source, "SIM_Geometry"));
    if (!src)
        return;
    // A deep copy, not a shared handle, so that later edits of one item don't show in the other.
    if (!src->myOwnGeometry.isNull())
        setOwnGeometryCopyOf(src->myOwnGeometry);
    if (src->myOwnTransform)
        setOwnTransform(new UT_DMatrix4(*src->myOwnTransform));
}

void
SIM_Geometry::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    SIM_Options opts;
    opts.setOptionB("owngeometry", !myOwnGeometry.isNull());
    opts.setOptionB("owntransform", myOwnTransform != nullptr);
    if (myOwnTransform)
        opts.setOptionM4("transform", UT_Matrix4(*myOwnTransform));
    saveOptionPacket(os, "SIM_Geometry", &opts);
    if (!myOwnGeometry.isNull())
    {
        const GU_Detail *gdp = myOwnGeometry.readLock();
        // The hook returns nothing, so a failed geometry save is reported through the stream's
        // state.
        if (gdp && !gdp->save(os, true))
            os.setstate(std::ios::failbit);
        myOwnGeometry.unlock(gdp);
    }
}

bool
SIM_Geometry::loadSubclass(UT_IStream &is)
{
    if (!SIM_Data::loadSubclass(is))
        return false;
    if (!getOptions().hasOption("positionpath"))
        getOptions().setOptionS("positionpath", "../Position");
    SIM_Options opts;
    if (!loadOptionPacket(is, "SIM_Geometry", &opts))
        return false;
    if (opts.getOptionB("owntransform"))
        setOwnTransform(new UT_DMatrix4(opts.getOptionM4("transform")));
    if (opts.getOptionB("owngeometry"))
    {
        GU_Detail *gdp = new GU_Detail();
        const bool ok = gdp->load(is);
        // Adopted before the result is looked at, so the handle frees the detail even when loading
        // failed.
        setOwnGeometry(gdp);
        return ok;
    }
    return true;
}

SIM_Query *
SIM_Geometry::createQueryObjectSubclass() const
{
    return new SIM_QueryCombine(SIM_Data::createQueryObjectSubclass(),
                                new SIM_QueryGeometry(this));
}

void
SIM_Geometry::interpolateSubclass(const SIM_Data *first, const SIM_Data *second, fpreal32 weight)
{
    SIM_Data::interpolateSubclass(first, second, weight);
    const SIM_Geometry *a =
        static_cast<const SIM_Geometry *>(castConstPointerToType(first, "SIM_Geometry"));
    const SIM_Geometry *b =
        static_cast<const SIM_Geometry *>(castConstPointerToType(second, "SIM_Geometry"));
    if (!a || !b)
        return;
    // Taken before the own geometry is replaced, so the inputs stay reachable even if one of them
    // is this item.
    GU_DetailHandle ha = a->getGeometry(), hb = b->getGeometry();
    if (ha.isNull() || hb.isNull())
        return;

    setOwnGeometry(new GU_Detail());
    GU_Detail *dst = myOwnGeometry.writeLock();
    const GU_Detail *ga = ha.readLock();
    const GU_Detail *gb = hb.readLock();
    bool mismatch = false;
    if (dst && ga && gb)
    {
        // The result starts as a full copy of the first geometry, and blend() then works the
        // second into it.
        dst->duplicate(*ga, 0);
        dst->blend(gb, weight, 1, 1, 1, 1);
        mismatch = ga->points().entries() != gb->points().entries() ||
                   ga->primitives().entries() != gb->primitives().entries();
    }
    UT_DMatrix4 ta, tb;
    a->getTransform(ta);
    b->getTransform(tb);
    UT_DMatrix4 *t = new UT_DMatrix4();
    // Blends entry by entry: with weight 0.25, x translations of 0 and 8 give 0.75 * 0 + 0.25 * 8
    // = 2. Weight 0 gives the first transform and 1 the second.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            (*t)(r, c) = (1.0 - weight) * ta(r, c) + weight * tb(r, c);
    setOwnTransform(t);
    // Differing counts only warn; the blended result is kept.
    if (mismatch)
        addError(nullptr, 13, nullptr, UT_ERROR_WARNING);
    hb.unlock(gb);
    ha.unlock(ga);
    myOwnGeometry.unlock(dst);
}

int64
SIM_Geometry::getMemorySizeSubclass() const
{
    int64 size = SIM_Data::getMemorySizeSubclass() + 8;
    // Sixteen doubles of 8 bytes each.
    if (myOwnTransform)
        size += 128;
    if (!myOwnGeometry.isNull())
    {
        const GU_Detail *gdp = myOwnGeometry.readLock();
        // Counted in full, even when other items share the detail through their handles.
        if (gdp)
            size += gdp->getMemoryUsage();
        myOwnGeometry.unlock(gdp);
    }
    return size;
}

SIM_IMPLEMENT_CLASSTYPE(SIM_Geometry, SIM_Data)
