/*
 * Reports the heap size of an option entry through its base class by switching on the type code,
 * and gives that base class its out-of-line destructor.
 */
#include "UT_OptionEntry.h"

#include "UT_OptionEntryImpl.h"

UT_OptionEntry::~UT_OptionEntry() = default;

int64
UT_OptionEntry::getMemoryUsage() const
{
    // The base class cannot see the concrete size, so a new type code needs its own case here; the
    // default counts just the base part.
    switch (getType())
    {
        case UT_OPTION_INT: return sizeof(UT_OptionInt);
        case UT_OPTION_BOOL: return sizeof(UT_OptionBool);
        case UT_OPTION_FPREAL: return sizeof(UT_OptionFpreal);
        case UT_OPTION_STRING:
        {
            const UT_String &s = static_cast<const UT_OptionString *>(this)->getValue();
            // A null text owns no buffer, while an empty one still counts its terminating NUL.
            return (int64)sizeof(UT_OptionString) + (s.buffer() ? s.length() + 1 : 0);
        }
        case UT_OPTION_VECTOR2: return sizeof(UT_OptionVector2);
        case UT_OPTION_VECTOR3: return sizeof(UT_OptionVector3);
        case UT_OPTION_VECTOR4: return sizeof(UT_OptionVector4);
        case UT_OPTION_QUATERNION: return sizeof(UT_OptionQuaternion);
        case UT_OPTION_MATRIX3: return sizeof(UT_OptionMatrix3);
        case UT_OPTION_MATRIX4: return sizeof(UT_OptionMatrix4);
        case UT_OPTION_UV: return sizeof(UT_OptionUV);
        case UT_OPTION_UVW: return sizeof(UT_OptionUVW);
        default: return sizeof(*this);
    }
}
