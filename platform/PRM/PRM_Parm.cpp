/*
 * Holds one parameter's components in one of two arrays, chosen once in the constructor by the
 * template's type; the other pointer stays null and tells every access which form is in use. Reads
 * and writes of the other kind convert between number and text. The setters forward to each other
 * only towards the array that exists, so a call crosses over at most once.
 */
#include "PRM_Parm.h"

#include "PRM_Range.h"
#include "PRM_Template.h"
#include "UT_String.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Null becomes an owned empty text, so the stored strings can go to strcmp and strtod unchecked.
// The copy comes from strdup and must be released with free, not delete.
char *
copyText(const char *s)
{
    return ::strdup(s ? s : "");
}

void
formatNumber(char *buf, size_t size, fpreal64 v)
{
    // Shortest text that reads back to the same double.
    for (int prec = 1; prec <= 17; ++prec)
    {
        std::snprintf(buf, size, "%.*g", prec, v);
        if (std::strtod(buf, nullptr) == v)
            return;
    }
}

} // namespace

PRM_Parm::PRM_Parm(const PRM_Template &tpl)
    : myTemplate(&tpl), mySize(tpl.getVectorSize() > 0 ? tpl.getVectorSize() : 1),
      myFloats(nullptr), myStrings(nullptr)
{
    if (tpl.getType().isStringType())
    {
        myStrings = new char *[mySize];
        for (int i = 0; i < mySize; ++i)
        {
            const PRM_Default *d = tpl.getDefault(i);
            myStrings[i] = copyText(d ? d->getString() : nullptr);
        }
        return;
    }
    myFloats = new fpreal64[mySize];
    const bool ordinal = tpl.getType().isOrdinalType();
    for (int i = 0; i < mySize; ++i)
        myFloats[i] = ordinal ? fpreal64(tpl.getDefaultOrdinal(i)) : tpl.getDefaultFloat(i);
}

PRM_Parm::~PRM_Parm()
{
    if (myStrings)
        for (int i = 0; i < mySize; ++i)
            ::free(myStrings[i]);
    delete[] myStrings;
    delete[] myFloats;
}

const char *
PRM_Parm::getToken() const
{
    return myTemplate->getToken();
}

fpreal64
PRM_Parm::getFloat(int vi) const
{
    if (vi < 0 || vi >= mySize)
        return 0.0;
    if (myStrings)
        return std::strtod(myStrings[vi], nullptr);
    return myFloats[vi];
}

int64
PRM_Parm::getInt(int vi) const
{
    const fpreal64 v = getFloat(vi);
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
    return int64(std::floor(v + 0.5));
}

void
PRM_Parm::getString(UT_String &value, int vi) const
{
    if (vi < 0 || vi >= mySize)
    {
        value.harden("");
        return;
    }
    if (myStrings)
    {
        value.harden(myStrings[vi]);
        return;
    }
    char buf[40];
    formatNumber(buf, sizeof(buf), myFloats[vi]);
    value.harden(buf);
}

bool
PRM_Parm::setFloat(int vi, fpreal64 value)
{
    if (vi < 0 || vi >= mySize)
        return false;
    if (myStrings)
    {
        char buf[40];
        formatNumber(buf, sizeof(buf), value);
        return setString(vi, buf);
    }
    // Clamping comes before the comparison, so a parameter already at a held maximum of 1 reports
    // no change when set to 5.
    if (const PRM_Range *range = myTemplate->getRangePtr())
        value = range->clamp(value);
    if (myTemplate->getType().isToggle())
        value = value != 0.0 ? 1.0 : 0.0;
    if (myFloats[vi] == value)
        return false;
    myFloats[vi] = value;
    return true;
}

bool
PRM_Parm::setInt(int vi, int64 value)
{
    return setFloat(vi, fpreal64(value));
}

bool
PRM_Parm::setString(int vi, const char *value)
{
    if (vi < 0 || vi >= mySize)
        return false;
    if (!myStrings)
        return setFloat(vi, value ? std::strtod(value, nullptr) : 0.0);
    if (!value)
        value = "";
    if (std::strcmp(myStrings[vi], value) == 0)
        return false;
    // Copied before the old text is freed, since value may point into that same text.
    char *copy = copyText(value);
    ::free(myStrings[vi]);
    myStrings[vi] = copy;
    return true;
}
