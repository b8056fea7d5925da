/*
 * Turns parameter templates and node parameters into typed options, blends two option sets, and
 * composes a transform from the standard transform options. Both ways of setting options wrap
 * their values in a small source object and meet in setFromSource, where the template alone
 * decides the option type. Blending builds a separate set by name, sending each matching pair
 * through the virtual getter for its type, and assigns the finished set to this object last. The
 * transform reads the options back by the shared parameter tokens.
 */
#include "OP_Options.h"

#include "OP_Node.h"
#include "PRM_Parm.h"
#include "PRM_ParmList.h"
#include "PRM_Shared.h"
#include "PRM_Template.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_OptionEntryImpl.h"
#include "UT_Quaternion.h"
#include "UT_String.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"
#include "UT_XformOrder.h"

#include <cmath>

namespace {

// Values of a template's defaults.
class DefaultSource
{
public:
    // Only a reference is kept, so the template must outlive the source. ParmSource offers the
    // same three members, which is all setFromSource asks of either.
    explicit DefaultSource(const PRM_Template &tpl) : myTpl(tpl) {}
    fpreal64 number(int i) const { return myTpl.getDefaultFloat(i); }
    int64 ordinal(int i) const { return myTpl.getDefaultOrdinal(i); }
    void text(int i, UT_String &out) const
    {
        const PRM_Default *d = myTpl.getDefault(i);
        // A missing default and a default without text both read as the empty string.
        out = (d && d->getString()) ? d->getString() : "";
    }

private:
    const PRM_Template &myTpl;
};

// Values of a node's parameter.
class ParmSource
{
public:
    explicit ParmSource(const PRM_Parm &parm) : myParm(parm) {}
    fpreal64 number(int i) const { return myParm.getFloat(i); }
    int64 ordinal(int i) const { return myParm.getInt(i); }
    void text(int i, UT_String &out) const { myParm.getString(out, i); }

private:
    const PRM_Parm &myParm;
};

// The cast is unchecked: the caller must have compared getType() with ENTRY first. The reference
// points into the entry and lasts only as long as it does.
template <typename ENTRY>
const typename ENTRY::value_type &
valueOf(const UT_OptionEntry *e)
{
    return static_cast<const ENTRY *>(e)->getValue();
}

// m = m * R, R the row-vector rotation about an axis (0 x, 1 y, 2 z).
void
postRotate(UT_DMatrix4 &m, int axis, fpreal64 radians)
{
    // A zero angle leaves the matrix exactly as it was, with no rounding.
    if (radians == 0.0)
        return;
    // For example, 90 degrees about z gives c = 0 and s = 1, so a row starting (1, 0) becomes (0,
    // 1): x turns towards y.
    const fpreal64 c = std::cos(radians), s = std::sin(radians);
    // Columns a and b mix: a' = a c - b s, b' = a s + b c.
    int a, b;
    // The pairs run cyclically, (y, z), (z, x), (x, y), so a positive angle turns in the same
    // sense about each axis. Swapping a pair would reverse that rotation.
    switch (axis)
    {
    case 0:
        a = 1, b = 2;
        break;
    case 1:
        a = 2, b = 0;
        break;
    default:
        a = 0, b = 1;
        break;
    }
    // The fourth row is included, so a translation already in the matrix is rotated too.
    for (int i = 0; i < 4; ++i)
    {
        // Both old values are read before either is written, since the second formula still needs
        // the old ma.
        const fpreal64 ma = m(i, a), mb = m(i, b);
        m(i, a) = ma * c - mb * s;
        m(i, b) = ma * s + mb * c;
    }
}

} // namespace

OP_Options::OP_Options() = default;

// The class adds no data of its own, so copying the base set copies everything.
OP_Options::OP_Options(const OP_Options &src) : UT_Options(src)
{
}

OP_Options::~OP_Options() = default;

// The tests run from the most specific type to the plain numbers, and the first match sets the
// option and returns. The type comes from tpl while the values come from src, so the two must
// describe the same parameter.
template <typename SOURCE>
void
OP_Options::setFromSource(const PRM_Template &tpl, const SOURCE &src)
{
    const char *name = tpl.getToken();
    const PRM_Type type = tpl.getType();
    // An option already stored under the name is left alone in this case.
    if (!name || type.isTerminator() || type.isSwitcher())
        return;
    if (type.isStringType())
    {
        UT_String text(UT_String::ALWAYS_DEEP);
        // Only component 0 is stored, however many the template has.
        src.text(0, text);
        setOptionS(name, text.nonNullBuffer());
        return;
    }
    // Must come before the ordinal test, or a toggle would be stored as an int instead of a bool.
    if (type.isToggle())
    {
        setOptionB(name, src.number(0) != 0.0);
        return;
    }
    if (type.isOrdinalType())
    {
        setOptionI(name, src.ordinal(0));
        return;
    }
    // Integer types keep their type only with a single component; an integer triple 1, 2, 3
    // becomes a float vector.
    const int size = tpl.getVectorSize();
    if (size <= 1)
    {
        if (type.isIntegerType())
            setOptionI(name, src.ordinal(0));
        else
            setOptionF(name, src.number(0));
        return;
    }
    // Vector components are narrowed to 32 bits, so whole numbers above 2^24 may be rounded.
    const fpreal32 x = fpreal32(src.number(0)), y = fpreal32(src.number(1));
    if (size == 2)
        setOptionV2(name, UT_Vector2(x, y));
    else if (size == 3)
        setOptionV3(name, UT_Vector3(x, y, fpreal32(src.number(2))));
    else
        setOptionV4(name, UT_Vector4(x, y, fpreal32(src.number(2)), fpreal32(src.number(3))));
}

void
OP_Options::setOptionFromTemplateDefault(const PRM_Template &tpl)
{
    setFromSource(tpl, DefaultSource(tpl));
}

void
OP_Options::setOptionFromTemplate(const OP_Node *node, const PRM_Template &tpl, int parmindex,
                                  fpreal64)
{
    // A null result covers both a missing node and a missing parameter, and sends the call to the
    // template's defaults below.
    const PRM_Parm *parm = node ? node->getParmList()->getParmPtr(parmindex) : nullptr;
    if (parm)
        setFromSource(tpl, ParmSource(*parm));
    else
        setFromSource(tpl, DefaultSource(tpl));
}

void
OP_Options::setOptionsFromTemplateDefaults(const PRM_Template *list)
{
    if (!list)
        return;
    // The list carries no count, so it must end with a terminator entry.
    for (int i = 0; !list[i].isTerminator(); ++i)
        setOptionFromTemplateDefault(list[i]);
}

// Works in two passes: the first settles every option of first, the second adds those found only
// in second. With {a, b} and {b, c}, pass one writes a and the blended b, pass two writes c. The
// getters are called on this object, so a subclass's overrides shape the result.
void
OP_Options::interpolate(const OP_Options &first, const OP_Options &second, fpreal64 w)
{
    // Collected apart from this set because first or second may be this very object.
    OP_Options blend;
    const bool nearFirst = w < 0.5;
    const int n1 = first.getNumOptions();
    for (int i = 0; i < n1; ++i)
    {
        const char *name = first.getOptionName(i);
        const UT_OptionEntry *a = first.getOptionEntry(i);
        const UT_OptionEntry *b = second.getOptionEntry(name);
        if (!b)
        {
            // Kept at full value whatever the weight, even at 1; the clone gives blend an entry of
            // its own.
            blend.setOptionEntry(name, a->clone());
            continue;
        }
        // Must precede the switch, which casts b by the type of a.
        if (a->getType() != b->getType())
        {
            blend.setOptionEntry(name, (nearFirst ? a : b)->clone());
            continue;
        }
        switch (a->getType())
        {
        case UT_OPTION_INT:
        {
            int64 r;
            getInterpolatedInt(r, name, valueOf<UT_OptionInt>(a), valueOf<UT_OptionInt>(b), w);
            blend.setOptionI(name, r);
            break;
        }
        case UT_OPTION_BOOL:
        {
            bool r;
            getInterpolatedBool(r, name, valueOf<UT_OptionBool>(a), valueOf<UT_OptionBool>(b), w);
            blend.setOptionB(name, r);
            break;
        }
        case UT_OPTION_FPREAL:
        {
            fpreal64 r;
            getInterpolatedFpreal(r, name, valueOf<UT_OptionFpreal>(a),
                                  valueOf<UT_OptionFpreal>(b), w);
            blend.setOptionF(name, r);
            break;
        }
        case UT_OPTION_STRING:
        {
            UT_String r(UT_String::ALWAYS_DEEP);
            getInterpolatedString(r, name, valueOf<UT_OptionString>(a),
                                  valueOf<UT_OptionString>(b), w);
            blend.setOptionS(name, r.buffer());
            break;
        }
        // Both types blend through the same getter but are stored with different setters, so a UV
        // option remains a UV option.
        case UT_OPTION_VECTOR2:
        case UT_OPTION_UV:
        {
            UT_Vector2 r;
            if (a->getType() == UT_OPTION_UV)
            {
                getInterpolatedVector2(r, name, valueOf<UT_OptionUV>(a), valueOf<UT_OptionUV>(b),
                                       w);
                blend.setOptionUV(name, r);
            }
            else
            {
                getInterpolatedVector2(r, name, valueOf<UT_OptionVector2>(a),
                                       valueOf<UT_OptionVector2>(b), w);
                blend.setOptionV2(name, r);
            }
            break;
        }
        // As with the two-component pair, the getter is shared and the stored type is preserved.
        case UT_OPTION_VECTOR3:
        case UT_OPTION_UVW:
        {
            UT_Vector3 r;
            if (a->getType() == UT_OPTION_UVW)
            {
                getInterpolatedVector3(r, name, valueOf<UT_OptionUVW>(a),
                                       valueOf<UT_OptionUVW>(b), w);
                blend.setOptionUVW(name, r);
            }
            else
            {
                getInterpolatedVector3(r, name, valueOf<UT_OptionVector3>(a),
                                       valueOf<UT_OptionVector3>(b), w);
                blend.setOptionV3(name, r);
            }
            break;
        }
        case UT_OPTION_VECTOR4:
        {
            UT_Vector4 r;
            getInterpolatedVector4(r, name, valueOf<UT_OptionVector4>(a),
                                   valueOf<UT_OptionVector4>(b), w);
            blend.setOptionV4(name, r);
            break;
        }
        case UT_OPTION_QUATERNION:
        {
            UT_Quaternion r;
            getInterpolatedQuaternion(r, name, valueOf<UT_OptionQuaternion>(a),
                                      valueOf<UT_OptionQuaternion>(b), w);
            blend.setOptionQ(name, r);
            break;
        }
        case UT_OPTION_MATRIX3:
        {
            UT_Matrix3 r;
            getInterpolatedMatrix3(r, name, valueOf<UT_OptionMatrix3>(a),
                                   valueOf<UT_OptionMatrix3>(b), w);
            blend.setOptionM3(name, r);
            break;
        }
        case UT_OPTION_MATRIX4:
        {
            UT_Matrix4 r;
            getInterpolatedMatrix4(r, name, valueOf<UT_OptionMatrix4>(a),
                                   valueOf<UT_OptionMatrix4>(b), w);
            blend.setOptionM4(name, r);
            break;
        }
        // Types with no getter of their own are not mixed; the nearer entry is taken whole.
        default:
            blend.setOptionEntry(name, (nearFirst ? a : b)->clone());
            break;
        }
    }
    const int n2 = second.getNumOptions();
    for (int i = 0; i < n2; ++i)
    {
        const char *name = second.getOptionName(i);
        // Shared names were settled in the first pass and must not be overwritten here.
        if (!first.hasOption(name))
            blend.setOptionEntry(name, second.getOptionEntry(i)->clone());
    }
    // Comes after the last read of both inputs, so an input that is also the target is still
    // unblended while it is being used.
    UT_Options::operator=(blend);
}

void
OP_Options::getInterpolatedInt(int64 &result, const char *, int64 v1, int64 v2, fpreal64 w) const
{
    // A step rather than a rounded mix: 2 and 5 give 2 at weight 0.49 and 5 at 0.5.
    result = w < 0.5 ? v1 : v2;
}

void
OP_Options::getInterpolatedBool(bool &result, const char *, bool v1, bool v2, fpreal64 w) const
{
    result = w < 0.5 ? v1 : v2;
}

void
OP_Options::getInterpolatedFpreal(fpreal64 &result, const char *, fpreal64 v1, fpreal64 v2,
                                  fpreal64 w) const
{
    // With 10 and 20, weight 0.25 gives 7.5 + 5 = 12.5. The weight is not clamped, so 1.5
    // extrapolates to 25.
    result = (1.0 - w) * v1 + w * v2;
}

void
OP_Options::getInterpolatedString(UT_String &result, const char *, const UT_String &v1,
                                  const UT_String &v2, fpreal64 w) const
{
    result.harden((w < 0.5 ? v1 : v2).nonNullBuffer());
}

void
OP_Options::getInterpolatedVector2(UT_Vector2 &result, const char *, const UT_Vector2 &v1,
                                   const UT_Vector2 &v2, fpreal64 w) const
{
    // The complement is taken in double precision and only then narrowed to match the components.
    const fpreal32 a = fpreal32(1.0 - w), b = fpreal32(w);
    result = UT_Vector2(a * v1.x() + b * v2.x(), a * v1.y() + b * v2.y());
}

void
OP_Options::getInterpolatedVector3(UT_Vector3 &result, const char *, const UT_Vector3 &v1,
                                   const UT_Vector3 &v2, fpreal64 w) const
{
    const fpreal32 a = fpreal32(1.0 - w), b = fpreal32(w);
    result = UT_Vector3(a * v1.x() + b * v2.x(), a * v1.y() + b * v2.y(),
                        a * v1.z() + b * v2.z());
}

void
OP_Options::getInterpolatedVector4(UT_Vector4 &result, const char *, const UT_Vector4 &v1,
                                   const UT_Vector4 &v2, fpreal64 w) const
{
    const fpreal32 a = fpreal32(1.0 - w), b = fpreal32(w);
    result = UT_Vector4(a * v1.x() + b * v2.x(), a * v1.y() + b * v2.y(),
                        a * v1.z() + b * v2.z(), a * v1.w() + b * v2.w());
}

void
OP_Options::getInterpolatedQuaternion(UT_Quaternion &result, const char *,
                                      const UT_Quaternion &v1, const UT_Quaternion &v2,
                                      fpreal64 w) const
{
    // Left to the quaternion's own interpolation, because weighting the four components separately
    // would not keep a unit length.
    result = v1.interpolate(v2, fpreal32(w));
}

void
OP_Options::getInterpolatedMatrix3(UT_Matrix3 &result, const char *, const UT_Matrix3 &v1,
                                   const UT_Matrix3 &v2, fpreal64 w) const
{
    // Entries are blended independently, so the result of two rotations need not be a rotation:
    // halfway between 0 and 90 degrees about z, the first row is (0.5, 0.5, 0), about 0.71 long.
    const fpreal32 a = fpreal32(1.0 - w), b = fpreal32(w);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            result(i, j) = a * v1(i, j) + b * v2(i, j);
}

void
OP_Options::getInterpolatedMatrix4(UT_Matrix4 &result, const char *, const UT_Matrix4 &v1,
                                   const UT_Matrix4 &v2, fpreal64 w) const
{
    // All sixteen entries are weighted alike, so the translation row moves in a straight line
    // between the two.
    const fpreal32 a = fpreal32(1.0 - w), b = fpreal32(w);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result(i, j) = a * v1(i, j) + b * v2(i, j);
}

void
OP_Options::getTransformFromOptions(UT_DMatrix4 &xform) const
{
    const char *trsName = PRMtrsName.getToken();
    const char *xyzName = PRMxyzName.getToken();
    const char *tName = PRMxlateName.getToken();
    const char *rName = PRMrotName.getToken();
    const char *sName = PRMscaleName.getToken();
    const char *pName = PRMpivotName.getToken();
    const char *usName = PRMuscaleName.getToken();

    // The transform-order menu lists srt first and trs last.
    const int trsItem = hasOption(trsName) ? int(getOptionI(trsName)) : 0;
    const int xyzItem = hasOption(xyzName) ? int(getOptionI(xyzName)) : 0;
    UT_XformOrder order;
    // The menu runs opposite to the order's numbering, hence 5 - item: item 0 gives 5 and item 5
    // gives 0. Items outside 0 to 5 fall back to SRT. The rotation order is passed on without such
    // a flip.
    order.reorder(trsItem >= 0 && trsItem <= 5 ? 5 - trsItem : int(UT_XformOrder::SRT), xyzItem);

    const UT_Vector3D t(getOptionV3(tName));
    const UT_Vector3D r(getOptionV3(rName));
    const UT_Vector3D p(getOptionV3(pName));
    // Scale needs a default of 1, since a zero scale would flatten everything onto the pivot.
    // Translation, rotation and pivot are read without a check because zero is their neutral
    // value.
    const UT_Vector3D s(hasOption(sName) ? UT_Vector3D(getOptionV3(sName)) : UT_Vector3D(1, 1, 1));
    const fpreal64 us = hasOption(usName) ? getOptionF(usName) : 1.0;
    const fpreal64 toRadians = M_PI / 180.0;

    // Whatever the caller had in xform is discarded.
    xform.identity();
    // Brings the pivot to the origin so that scaling and rotation leave it in place. With pivot x
    // = 1, scale 2 and no translation, the point x = 1 goes 0, 0, 1 and stays, while x = 2 goes 1,
    // 2, 3.
    xform.translate(-p.x(), -p.y(), -p.z());
    // Points are row vectors and each call multiplies on the right, so the steps act on a point in
    // the order they are made here.
    for (int i = 0; i < 3; ++i)
    {
        switch (order.step(i))
        {
        case UT_XformOrder::SCALE:
            xform.scale(s.x() * us, s.y() * us, s.z() * us);
            break;
        case UT_XformOrder::ROTATE:
            for (int k = 0; k < 3; ++k)
            {
                // The order decides which axis turns first, and the angle is looked up by that
                // axis rather than by k: if z comes first, r(2) is used when k is 0.
                const int axis = order.rotAxis(k);
                postRotate(xform, axis, r(axis) * toRadians);
            }
            break;
        case UT_XformOrder::TRANSLATE:
            xform.translate(t.x(), t.y(), t.z());
            break;
        }
    }
    // Undoes the opening shift; it has to stay last, after all three steps.
    xform.translate(p.x(), p.y(), p.z());
}

UT_DMatrix4
OP_Options::getTransformFromOptions() const
{
    // Needs no initial value, as the overload starts from the identity.
    UT_DMatrix4 xform;
    getTransformFromOptions(xform);
    return xform;
}
