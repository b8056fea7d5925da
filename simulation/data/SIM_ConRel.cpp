/*
 * Implements the state and drawing shared by constraint relationships. Force and distance pass
 * through virtual hooks that keep nothing by default, so reset, copy, save and load work with
 * whatever a derived type stores, while the error code is held here. A relationship may name
 * another to act for it; resolving that chain and passing on state transitions use guard flags to
 * survive loops. The guide draws a line between two anchors of the same kind, then lets each
 * anchor draw itself.
 */
#include "SIM_ConRel.h"

#include "GEO_Point.h"
#include "GEO_PrimPoly.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "SIM_ConAnchorRotational.h"
#include "SIM_ConAnchorSpatial.h"
#include "SIM_Options.h"
#include "SIM_QueryCombine.h"
#include "SIM_QueryConRel.h"

SIM_ConRel::SIM_ConRel(const SIM_DataFactory *factory)
    : SIM_Data(factory), myStateErrorCode(0), myTransitionGuard(false), mySubConRelGuard(false)
{
}

SIM_ConRel::~SIM_ConRel() {}

SIM_ConRel *
SIM_ConRel::getSubConRel()
{
    // Reaching an item whose guard is set means the chain has looped. If A names B and B names A,
    // the second visit to A returns null, which travels back through B to the first call.
    if (mySubConRelGuard)
        return nullptr;
    mySubConRelGuard = true;
    SIM_ConRel *s = getSubConRelSubclass();
    // A relationship that names itself ends the chain and is the result; a null hook result ends
    // it with null.
    if (s && s != this)
        s = s->getSubConRel();
    mySubConRelGuard = false;
    return s;
}

const SIM_ConRel *
SIM_ConRel::getConstSubConRel() const
{
    // The same flag as in getSubConRel, mutable so that this const walk can mark the items it
    // passes.
    if (mySubConRelGuard)
        return nullptr;
    mySubConRelGuard = true;
    const SIM_ConRel *s = getConstSubConRelSubclass();
    if (s && s != this)
        s = s->getConstSubConRel();
    mySubConRelGuard = false;
    return s;
}

void
SIM_ConRel::makeStateTransition(const SIM_Time &t)
{
    if (!myTransitionGuard && myStateErrorCode == 0)
    {
        myTransitionGuard = true;
        // Takes one step with the hook rather than getSubConRel, which would jump to the end and
        // leave out the links between. For A, B, C in a chain the changes run in the order C, B,
        // A.
        SIM_ConRel *s = getSubConRelSubclass();
        if (s && s != this)
            s->makeStateTransition(t);
        myTransitionGuard = false;
    }
    // Runs even when an error code or the guard has stopped the transition from being passed on.
    makeStateTransitionSubclass(t);
}

// The defaults discard what is set and read 0. A derived type overrides the setter and getter as a
// pair for the value it keeps.
SIM_ConRel *SIM_ConRel::getSubConRelSubclass() { return this; }
const SIM_ConRel *SIM_ConRel::getConstSubConRelSubclass() const { return this; }
void SIM_ConRel::makeStateTransitionSubclass(const SIM_Time &) {}
void SIM_ConRel::setStateForceSubclass(fpreal64) {}
fpreal64 SIM_ConRel::getStateForceSubclass() const { return 0.0; }
void SIM_ConRel::setStateDistanceSubclass(fpreal64) {}
fpreal64 SIM_ConRel::getStateDistanceSubclass() const { return 0.0; }

void
SIM_ConRel::initializeSubclass()
{
    SIM_Data::initializeSubclass();
    // Resetting through the setters reaches the storage of derived types, which this class cannot
    // see.
    setStateForce(0);
    setStateDistance(0);
    myStateErrorCode = 0;
}

void
SIM_ConRel::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Data::makeEqualSubclass(source);
    const SIM_ConRel *src =
        static_cast<const SIM_ConRel *>(castConstPointerToType(source, "SIM_ConRel"));
    if (!src)
        return;
    // Copying through the virtual accessors works between different types. A hard relationship
    // copied from one without a link gets force 0, and the distance it is given is dropped.
    setStateForce(src->getStateForce());
    setStateDistance(src->getStateDistance());
    myStateErrorCode = src->getStateErrorCode();
}

void
SIM_ConRel::saveSubclass(std::ostream &os) const
{
    SIM_Data::saveSubclass(os);
    SIM_Options opts;
    // Both values are written in single precision, and one that the type does not keep is saved as
    // 0. The packet name and option names must match those in loadSubclass.
    opts.setOptionF("stateforce", (fpreal32)getStateForce());
    opts.setOptionF("statedistance", (fpreal32)getStateDistance());
    opts.setOptionI("stateerrorcode", myStateErrorCode);
    saveOptionPacket(os, "SIM_ConRel", &opts);
}

bool
SIM_ConRel::loadSubclass(UT_IStream &is)
{
    // The base data comes first, as in saveSubclass. If either part fails, the force, distance and
    // error code set below stay untouched.
    if (!SIM_Data::loadSubclass(is))
        return false;
    SIM_Options opts;
    if (!loadOptionPacket(is, "SIM_ConRel", &opts))
        return false;
    setStateForce(opts.getOptionF("stateforce"));
    setStateDistance(opts.getOptionF("statedistance"));
    myStateErrorCode = (SIM_ConRelError)opts.getOptionI("stateerrorcode");
    return true;
}

SIM_Query *
SIM_ConRel::createQueryObjectSubclass() const
{
    return new SIM_QueryCombine(SIM_Data::createQueryObjectSubclass(), new SIM_QueryConRel(this));
}

void
SIM_ConRel::buildConRelGuideGeometrySubclass(const GU_DetailHandle &gdh, const SIM_Time &t,
                                             const SIM_Relationship &rel, const SIM_ConAnchor &a,
                                             const SIM_ConAnchor &b) const
{
    if (gdh.isNull())
        return;
    SIM_Options options;
    // Filled before the colour is set, so that red replaces the normal guide colour after a failed
    // solve. The same options go on to both anchors.
    buildGuideOptions(options, t);
    if (myStateErrorCode != 0)
        options.setOptionV3("color", UT_Vector3(1, 0, 0));
    const SIM_ConAnchorSpatial *sa = static_cast<const SIM_ConAnchorSpatial *>(
        castConstPointerToType(&a, "SIM_ConAnchorSpatial"));
    const SIM_ConAnchorSpatial *sb = static_cast<const SIM_ConAnchorSpatial *>(
        castConstPointerToType(&b, "SIM_ConAnchorSpatial"));
    // Only a pair of the same kind gets a line; a mixed pair gets none, though both anchors still
    // draw. The call is virtual, so a derived type can change or drop the line alone.
    if (sa && sb)
        buildConRelGuideSpatial(gdh, options, sa->getPosition(t), sb->getPosition(t));
    const SIM_ConAnchorRotational *ra = static_cast<const SIM_ConAnchorRotational *>(
        castConstPointerToType(&a, "SIM_ConAnchorRotational"));
    const SIM_ConAnchorRotational *rb = static_cast<const SIM_ConAnchorRotational *>(
        castConstPointerToType(&b, "SIM_ConAnchorRotational"));
    if (ra && rb)
        buildConRelGuideSpatial(gdh, options, ra->getGuidePosition(t), rb->getGuidePosition(t));
    a.buildAnchorGuideGeometry(options, gdh, rel, t);
    b.buildAnchorGuideGeometry(options, gdh, rel, t);
}

void
SIM_ConRel::buildConRelGuideSpatial(const GU_DetailHandle &gdh, const SIM_Options &options,
                                    const UT_Vector3 &a, const UT_Vector3 &b) const
{
    GU_Detail *gdp = gdh.writeLock();
    if (!gdp)
        return;
    // White stands in when the caller's options hold no colour.
    const UT_Vector3 color =
        options.hasOption("color") ? options.getOptionV3("color") : UT_Vector3(1, 1, 1);
    const int cd = gdp->addDiffuseAttribute(GEO_PRIMITIVE_DICT);
    GEO_Point *pa = gdp->insertPoint();
    pa->setPos(a);
    GEO_Point *pb = gdp->insertPoint();
    pb->setPos(b);
    GEO_PrimPoly *line = static_cast<GEO_PrimPoly *>(gdp->appendPrimitive(GEOPRIMPOLY));
    if (line)
    {
        // Without this the polygon would be closed, with an extra edge back to the first point.
        line->open();
        line->appendVertex(pa);
        line->appendVertex(pb);
        if (cd >= 0)
        {
            fpreal32 *v = line->castAttribData<fpreal32>(cd);
            v[0] = color.x();
            v[1] = color.y();
            v[2] = color.z();
        }
    }
    gdh.unlock(gdp);
}

SIM_IMPLEMENT_CLASSTYPE(SIM_ConRel, SIM_Data)
