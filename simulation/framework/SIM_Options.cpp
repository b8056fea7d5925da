/*
 * Holds named options and reports a change first to an optional owner, then to the base class.
 * Copying moves values through the base class and never touches the owner pointer of the target.
 * Options can also be filled from geometry: a point attribute's type selects a branch, and its
 * size in bytes selects the kind of option to set.
 */
#include "SIM_Options.h"

#include "GB_Attribute.h"
#include "GEO_Point.h"
#include "SIM_OptionsUser.h"
#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_Quaternion.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"

#include <cstring>
#include <string>

SIM_Options::SIM_Options() : myOwner(nullptr) {}

SIM_Options::SIM_Options(SIM_OptionsUser *owner) : myOwner(owner) {}

SIM_Options::SIM_Options(const SIM_Options &src) : OP_Options(), myOwner(nullptr)
{
    *this = src;
}

SIM_Options::~SIM_Options() {}

SIM_Options &
SIM_Options::operator=(const SIM_Options &src)
{
    OP_Options::operator=(src);
    return *this;
}

void
SIM_Options::optionChanged(const char *name)
{
    if (myOwner)
        myOwner->optionChanged(name);
    OP_Options::optionChanged(name);
}

void
SIM_Options::setOptionFromPointAttribute(const GEO_Point &point, const GB_Attribute &attrib,
                                         int offset)
{
    // Sizes count bytes, so one float is 4 and three floats are 12. A type or size without a
    // branch, or a null data pointer, leaves the option as it was.
    const char *name = attrib.getName();
    const int size = attrib.getSize();
    switch (attrib.getType())
    {
    case GB_ATTRIB_FLOAT:
    {
        const fpreal32 *f = point.castAttribData<fpreal32>(offset);
        if (!f)
            return;
        switch (size)
        {
        case 4:
            setOptionF(name, f[0]);
            break;
        case 8:
            setOptionV2(name, UT_Vector2(f[0], f[1]));
            break;
        case 12:
            setOptionV3(name, UT_Vector3(f[0], f[1], f[2]));
            break;
        // Four floats become a quaternion here, not a four-component vector.
        case 16:
            setOptionQ(name, UT_Quaternion(f));
            break;
        case 36:
        {
            // The nine floats are copied in stored order with no transpose, which relies on the
            // matrix keeping 32-bit floats without gaps.
            UT_Matrix3 m;
            std::memcpy(m.data(), f, 9 * sizeof(fpreal32));
            setOptionM3(name, m);
            break;
        }
        case 64:
        {
            UT_Matrix4 m;
            std::memcpy(m.data(), f, 16 * sizeof(fpreal32));
            setOptionM4(name, m);
            break;
        }
        default:
            break;
        }
        break;
    }
    case GB_ATTRIB_INT:
        if (size == 4)
        {
            const int32 *i = point.castAttribData<int32>(offset);
            if (i)
                setOptionI(name, i[0]);
        }
        break;
    case GB_ATTRIB_STRING:
        if (size > 0)
        {
            // With size 8, "abc" followed by NULs gives "abc", while eight bytes without a NUL are
            // all kept.
            const char *s = point.castAttribData<char>(offset);
            if (s)
            {
                // The value bytes need not end in a NUL.
                std::string text(s, strnlen(s, (size_t)size));
                setOptionS(name, text.c_str());
            }
        }
        break;
    case GB_ATTRIB_INDEX:
        if (size == 4)
        {
            const int32 *i = point.castAttribData<int32>(offset);
            if (!i)
                return;
            // The point stores an index into the attribute's strings. With three strings, 0 to 2
            // select one, while -1 or 3 still makes the call, but with null.
            if (i[0] >= 0 && i[0] < attrib.getIndexSize())
                setOptionS(name, attrib.getIndex(i[0]));
            else
                setOptionS(name, nullptr);
        }
        break;
    case GB_ATTRIB_VECTOR:
        if (size == 12)
        {
            const fpreal32 *f = point.castAttribData<fpreal32>(offset);
            if (f)
                setOptionV3(name, UT_Vector3(f[0], f[1], f[2]));
        }
        break;
    default:
        break;
    }
}
