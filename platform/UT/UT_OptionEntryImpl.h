#ifndef UT_OPTIONENTRYIMPL_H
#define UT_OPTIONENTRYIMPL_H

// The concrete option entries: one value of type T tagged with its type
// code.  Each code has exactly one storage type (the typedefs below); an
// entry whose getType() is a code may be cast to that code's typedef.
// Integers are 64-bit, floats double precision, vectors and matrices
// single precision; uv and uvw share the storage of the 2- and 3-vectors.

#include "UT_Matrix3.h"
#include "UT_Matrix4.h"
#include "UT_OptionEntry.h"
#include "UT_Quaternion.h"
#include "UT_String.h"
#include "UT_Vector2.h"
#include "UT_Vector3.h"
#include "UT_Vector4.h"

#include <cstring>

template <typename T, UT_OptionType TYPE>
class UT_OptionEntryImpl : public UT_OptionEntry
{
public:
    typedef T value_type;
    static constexpr UT_OptionType theType = TYPE;

    UT_OptionEntryImpl() : myValue() {}
    explicit UT_OptionEntryImpl(const T &value) : myValue(value) {}
    ~UT_OptionEntryImpl() override = default;

    UT_OptionType getType() const override { return TYPE; }
    UT_OptionEntry *clone() const override { return new UT_OptionEntryImpl(myValue); }

    const T &getValue() const { return myValue; }
    void setValue(const T &value) { myValue = value; }

private:
    T myValue;
};

// Strings own a copy of their text; a null text stays null (distinct from
// the empty text).
template <>
class UT_OptionEntryImpl<UT_String, UT_OPTION_STRING> : public UT_OptionEntry
{
public:
    typedef UT_String value_type;
    static constexpr UT_OptionType theType = UT_OPTION_STRING;

    UT_OptionEntryImpl() : myValue(UT_String::ALWAYS_DEEP) {}
    explicit UT_OptionEntryImpl(const char *value) : myValue(UT_String::ALWAYS_DEEP, value) {}
    ~UT_OptionEntryImpl() override = default;

    UT_OptionType getType() const override { return UT_OPTION_STRING; }
    UT_OptionEntry *clone() const override { return new UT_OptionEntryImpl(myValue.buffer()); }

    const UT_String &getValue() const { return myValue; }
    void setValue(const char *value)
    {
        if (value != myValue.buffer())
            myValue = value;
    }
    // length bytes of text (no NUL among them).
    void setValue(const char *text, int length)
    {
        const char *cur = myValue.buffer();
        if (cur && std::strncmp(cur, text, (size_t)length) == 0 && cur[length] == '\0')
            return;
        myValue.harden(text, length);
    }

private:
    UT_String myValue;
};

typedef UT_OptionEntryImpl<int64, UT_OPTION_INT> UT_OptionInt;
typedef UT_OptionEntryImpl<bool, UT_OPTION_BOOL> UT_OptionBool;
typedef UT_OptionEntryImpl<fpreal64, UT_OPTION_FPREAL> UT_OptionFpreal;
typedef UT_OptionEntryImpl<UT_String, UT_OPTION_STRING> UT_OptionString;
typedef UT_OptionEntryImpl<UT_Vector2, UT_OPTION_VECTOR2> UT_OptionVector2;
typedef UT_OptionEntryImpl<UT_Vector3, UT_OPTION_VECTOR3> UT_OptionVector3;
typedef UT_OptionEntryImpl<UT_Vector4, UT_OPTION_VECTOR4> UT_OptionVector4;
typedef UT_OptionEntryImpl<UT_Quaternion, UT_OPTION_QUATERNION> UT_OptionQuaternion;
typedef UT_OptionEntryImpl<UT_Matrix3, UT_OPTION_MATRIX3> UT_OptionMatrix3;
typedef UT_OptionEntryImpl<UT_Matrix4, UT_OPTION_MATRIX4> UT_OptionMatrix4;
typedef UT_OptionEntryImpl<UT_Vector2, UT_OPTION_UV> UT_OptionUV;
typedef UT_OptionEntryImpl<UT_Vector3, UT_OPTION_UVW> UT_OptionUVW;

#endif
