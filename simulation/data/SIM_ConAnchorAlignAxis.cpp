/*
 * Derives a rotation from two positional anchors held as sub-data: the line from the first to the
 * second gives the direction onto which the object's axis is turned. getPositions and
 * getConstPositions find the pair, and the initialisation hooks and the orientation are built on
 * them. The order of the sub-data decides which end is first, so swapping the two reverses the
 * direction.
 */
#include "SIM_ConAnchorAlignAxis.h"

#include "SIM_ConAnchorSpatial.h"
#include "SIM_DataFilterByType.h"
#include "SIM_DataFilterNone.h"
#include "SIM_DopDescription.h"
#include "sim_ConAnchorParms.h"

SIM_ConAnchorAlignAxis::SIM_ConAnchorAlignAxis(const SIM_DataFactory *factory)
    : SIM_ConAnchorRotational(factory)
{
}

SIM_ConAnchorAlignAxis::~SIM_ConAnchorAlignAxis() {}

// Matches beyond the second are ignored. A caller sets its pointers to null first, because one
// without a match is left untouched.
void
SIM_ConAnchorAlignAxis::getPositions(SIM_ConAnchorSpatial **a, SIM_ConAnchorSpatial **b)
{
    SIM_DataArray found;
    filterSubData(found, nullptr, SIM_DataFilterByType("SIM_ConAnchorSpatial"), nullptr,
                  SIM_DataFilterNone());
    SIM_ConAnchorSpatial *ends[2] = {nullptr, nullptr};
    for (unsigned i = 0; i < found.entries() && i < 2; ++i)
        ends[i] = static_cast<SIM_ConAnchorSpatial *>(
            castPointerToType(found(i), "SIM_ConAnchorSpatial"));
    if (a && ends[0])
        *a = ends[0];
    if (b && ends[1])
        *b = ends[1];
}

void
SIM_ConAnchorAlignAxis::getConstPositions(const SIM_ConAnchorSpatial **a,
                                          const SIM_ConAnchorSpatial **b) const
{
    SIM_ConstDataArray found;
    filterConstSubData(found, nullptr, SIM_DataFilterByType("SIM_ConAnchorSpatial"), nullptr,
                       SIM_DataFilterNone());
    const SIM_ConAnchorSpatial *ends[2] = {nullptr, nullptr};
    for (unsigned i = 0; i < found.entries() && i < 2; ++i)
        ends[i] = static_cast<const SIM_ConAnchorSpatial *>(
            castConstPointerToType(found(i), "SIM_ConAnchorSpatial"));
    if (a && ends[0])
        *a = ends[0];
    if (b && ends[1])
        *b = ends[1];
}

bool
SIM_ConAnchorAlignAxis::getNeedsInitSubclass() const
{
    const SIM_ConAnchorSpatial *a = nullptr, *b = nullptr;
    getConstPositions(&a, &b);
    // An absent anchor does not count as needing initialisation, so without any sub-anchors the
    // result is false.
    return (a && a->getNeedsInit()) || (b && b->getNeedsInit());
}

void
SIM_ConAnchorAlignAxis::initAnchorSubclass(const SIM_Object *object)
{
    SIM_ConAnchorSpatial *a = nullptr, *b = nullptr;
    getPositions(&a, &b);
    if (a)
        a->initAnchor(object);
    if (b)
        b->initAnchor(object);
}

// With "objectaxis" (0, 0, 1), the first anchor at the origin and the second at (2, 0, 0), dir
// becomes (1, 0, 0) and the result is a quarter turn about y.
UT_Quaternion
SIM_ConAnchorAlignAxis::getOrientationSubclass(const SIM_Time &t) const
{
    UT_Quaternion q;
    const SIM_ConAnchorSpatial *a = nullptr, *b = nullptr;
    getConstPositions(&a, &b);
    if (!a || !b)
        return q;
    UT_Vector3 axis = getOptions().getOptionV3("objectaxis");
    UT_Vector3 dir = b->getPosition(t) - a->getPosition(t);
    // normalize returns the former length, so this test both makes the unit vectors for the next
    // step and catches a zero axis or coinciding anchors, which give no direction.
    if (axis.normalize() == 0 || dir.normalize() == 0)
        return q;
    q.updateFromVectors(axis, dir);
    return q;
}

UT_Vector3
SIM_ConAnchorAlignAxis::getAngularVelocitySubclass(const SIM_Time &) const
{
    return UT_Vector3(0, 0, 0);
}

const SIM_DopDescription *
SIM_ConAnchorAlignAxis::getConAnchorAlignAxisDopDescription()
{
    // The empty template at the end closes the list.
    static const PRM_Template theTemplates[] = {
        PRM_Template(PRM_XYZ_J, 3, &SIMobjectaxisName, SIMobjectaxisDefaults),
        simAnchorConDofParm(true), simAnchorConDirParm(), PRM_Template()};
    static const SIM_DopDescription theDescription(true, "anchoralignaxis", "Anchor: Align Axis",
                                                   "CurrentAnchor", "SIM_ConAnchorAlignAxis",
                                                   theTemplates);
    return &theDescription;
}

SIM_IMPLEMENT_DATATYPE(SIM_ConAnchorAlignAxis, SIM_ConAnchorRotational, "Anchor: Align Axis",
                       getConAnchorAlignAxisDopDescription())
