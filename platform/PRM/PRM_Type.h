#ifndef PRM_TYPE_H
#define PRM_TYPE_H

// The type of a parameter template: a basic kind (float, ordinal, string,
// switcher) with interpretation bits and flags.  Types combine with |, so
// PRM_XYZ_J | PRM_TYPE_INVISIBLE is a hidden vector.  The default type is
// the list terminator.
//
// Float types hold one double per component; PRM_INT* are floats read as
// integers.  Ordinals hold a menu index (PRM_TOGGLE: 0 or 1).  Strings hold
// text.  A switcher's components are its folders (default: the number of
// parameters in the folder, and the folder label).  The _J forms may be
// animated; the plain forms hold constants.

#include "SYS_Types.h"

class PRM_Type
{
public:
    enum : uint32
    {
        BASIC_MASK = 0xffu,
        BASIC_NONE = 0,
        BASIC_FLOAT = 1,
        BASIC_ORDINAL = 2,
        BASIC_STRING = 3,
        BASIC_SWITCHER = 4,

        FLOAT_INTEGER = 1u << 8,
        FLOAT_XYZ = 1u << 9,
        FLOAT_RGB = 1u << 10,
        FLOAT_DIRECTION = 1u << 11,
        FLOAT_ANGLE = 1u << 12,
        FLOAT_XY = 1u << 13,

        ORD_TOGGLE = 1u << 16,

        FLAG_ANIMATED = 1u << 24,
        FLAG_INVISIBLE = 1u << 25,
        FLAG_LABEL_NONE = 1u << 26,  // shown without its label
        FLAG_JOIN_NEXT = 1u << 27    // on one row with the next parameter
    };

    constexpr PRM_Type() : myBits(0) {}
    constexpr explicit PRM_Type(uint32 bits) : myBits(bits) {}

    constexpr uint32 getBits() const { return myBits; }
    constexpr uint32 getBasicType() const { return myBits & BASIC_MASK; }

    constexpr bool isTerminator() const { return getBasicType() == BASIC_NONE; }
    constexpr bool isFloatType() const { return getBasicType() == BASIC_FLOAT; }
    constexpr bool isOrdinalType() const { return getBasicType() == BASIC_ORDINAL; }
    constexpr bool isStringType() const { return getBasicType() == BASIC_STRING; }
    constexpr bool isSwitcher() const { return getBasicType() == BASIC_SWITCHER; }
    // Floats read as integers (PRM_INT, PRM_INT_XYZ).
    constexpr bool isIntegerType() const { return isFloatType() && (myBits & FLOAT_INTEGER); }
    constexpr bool isToggle() const { return isOrdinalType() && (myBits & ORD_TOGGLE); }
    constexpr bool isAnimated() const { return (myBits & FLAG_ANIMATED) != 0; }
    constexpr bool isInvisible() const { return (myBits & FLAG_INVISIBLE) != 0; }
    // True when every bit of other is set here.
    constexpr bool hasAll(PRM_Type other) const { return (myBits & other.myBits) == other.myBits; }

    constexpr PRM_Type operator|(PRM_Type other) const { return PRM_Type(myBits | other.myBits); }
    PRM_Type &operator|=(PRM_Type other)
    {
        myBits |= other.myBits;
        return *this;
    }
    constexpr bool operator==(PRM_Type other) const { return myBits == other.myBits; }
    constexpr bool operator!=(PRM_Type other) const { return myBits != other.myBits; }

private:
    uint32 myBits;
};

inline constexpr PRM_Type PRM_LIST_TERMINATOR{};

inline constexpr PRM_Type PRM_FLT{PRM_Type::BASIC_FLOAT};
inline constexpr PRM_Type PRM_FLT_J{PRM_Type::BASIC_FLOAT | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_INT{PRM_Type::BASIC_FLOAT | PRM_Type::FLOAT_INTEGER};
inline constexpr PRM_Type PRM_INT_J{PRM_INT.getBits() | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_ANGLE{PRM_Type::BASIC_FLOAT | PRM_Type::FLOAT_ANGLE};
inline constexpr PRM_Type PRM_ANGLE_J{PRM_ANGLE.getBits() | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_XY{PRM_Type::BASIC_FLOAT | PRM_Type::FLOAT_XY};
inline constexpr PRM_Type PRM_XY_J{PRM_XY.getBits() | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_XYZ{PRM_Type::BASIC_FLOAT | PRM_Type::FLOAT_XYZ};
inline constexpr PRM_Type PRM_XYZ_J{PRM_XYZ.getBits() | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_INT_XYZ{PRM_XYZ.getBits() | PRM_Type::FLOAT_INTEGER};
inline constexpr PRM_Type PRM_INT_XYZ_J{PRM_INT_XYZ.getBits() | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_RGB{PRM_Type::BASIC_FLOAT | PRM_Type::FLOAT_RGB};
inline constexpr PRM_Type PRM_RGB_J{PRM_RGB.getBits() | PRM_Type::FLAG_ANIMATED};
inline constexpr PRM_Type PRM_DIRECTION{PRM_Type::BASIC_FLOAT | PRM_Type::FLOAT_DIRECTION};
inline constexpr PRM_Type PRM_DIRECTION_J{PRM_DIRECTION.getBits() | PRM_Type::FLAG_ANIMATED};

inline constexpr PRM_Type PRM_ORD{PRM_Type::BASIC_ORDINAL};
inline constexpr PRM_Type PRM_TOGGLE{PRM_Type::BASIC_ORDINAL | PRM_Type::ORD_TOGGLE};
inline constexpr PRM_Type PRM_TOGGLE_J{PRM_TOGGLE.getBits() | PRM_Type::FLAG_ANIMATED};

inline constexpr PRM_Type PRM_STRING{PRM_Type::BASIC_STRING};
inline constexpr PRM_Type PRM_SWITCHER{PRM_Type::BASIC_SWITCHER};

inline constexpr PRM_Type PRM_TYPE_INVISIBLE{PRM_Type::FLAG_INVISIBLE};
inline constexpr PRM_Type PRM_TYPE_LABEL_NONE{PRM_Type::FLAG_LABEL_NONE};
inline constexpr PRM_Type PRM_TYPE_JOIN_NEXT{PRM_Type::FLAG_JOIN_NEXT};

// Extra meaning of a parameter's value, beside its type.  The numbers are
// stable.
enum PRM_TypeExtended
{
    PRM_TYPE_NONE = 0,
    // A string naming a node by path (spare data says which kind).
    PRM_TYPE_DYNAMIC_PATH = 0x11
};

// How prominently a parameter is shown outside its own dialog.
enum PRM_Export
{
    PRM_EXPORT_NONE = 0,
    PRM_EXPORT_MIN = 1,
    PRM_EXPORT_MED = 2,
    PRM_EXPORT_MAX = 3,
    PRM_EXPORT_TBX = 4
};

#endif
