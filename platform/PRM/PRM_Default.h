#ifndef PRM_DEFAULT_H
#define PRM_DEFAULT_H

// The default of one parameter component: a number and an optional text
// (borrowed, not copied) with its meaning.  Vector parameters take an array
// of defaults, one per component.

#include "CH_StringMeaning.h"
#include "SYS_Types.h"

class PRM_Default
{
public:
    constexpr PRM_Default(fpreal64 value = 0, const char *string = nullptr,
                          int meaning = CH_STRING_LITERAL)
        : myFloat(value), myString(string), myMeaning(meaning)
    {
    }

    constexpr fpreal64 getFloat() const { return myFloat; }
    // The number as a menu index or integer (rounded to nearest).
    constexpr int64 getOrdinal() const
    {
        return myFloat < 0 ? -int64(-myFloat + 0.5) : int64(myFloat + 0.5);
    }
    constexpr const char *getString() const { return myString; }
    constexpr CH_StringMeaning getStringMeaning() const { return CH_StringMeaning(myMeaning); }
    // True for text that a host evaluates rather than text to store.
    constexpr bool isExpression() const { return myString && myMeaning != CH_STRING_LITERAL; }

    void setFloat(fpreal64 value) { myFloat = value; }
    void setString(const char *string, int meaning = CH_STRING_LITERAL)
    {
        myString = string;
        myMeaning = meaning;
    }

private:
    fpreal64 myFloat;
    const char *myString;
    int myMeaning;
};

#endif
