#ifndef IMG_FILEOPTION_H
#define IMG_FILEOPTION_H

// One write option a format offers: token, label, an optional menu of
// values, the default value, a range (none when the minimum is above the
// maximum), its kind and its usage.

#include "IMG_FileTagList.h"
#include "UT_String.h"

enum IMG_FileOptionKind
{
    IMG_OPTION_STRING = 0, // free text or a menu token
    IMG_OPTION_INT = 1,
    IMG_OPTION_FLOAT = 2,
    IMG_OPTION_END = 3     // ends a static option array
};

class IMG_FileOption
{
public:
    IMG_FileOption(const char *token, const char *label,
                   const IMG_FileTagList &menu, const char *defaultValue,
                   float minimum, float maximum, int kind, int usage)
        : myToken(token), myLabel(label), myMenu(menu),
          myDefault(defaultValue), myMin(minimum), myMax(maximum),
          myKind(kind), myUsage(usage) {}

    const char *getToken() const { return myToken.buffer(); }
    const char *getLabel() const { return myLabel.buffer(); }
    const IMG_FileTagList &getMenu() const { return myMenu; }
    const char *getDefault() const { return myDefault.buffer(); }
    float getMin() const { return myMin; }
    float getMax() const { return myMax; }
    bool hasRange() const { return myMin <= myMax; }
    int getKind() const { return myKind; }
    int getUsage() const { return myUsage; }
    bool isEnd() const { return myKind == IMG_OPTION_END || !myToken.buffer(); }

    // True when the value fits the option: a menu token of its menu, a
    // whole number (within the range) for integer options.
    bool isValid(const char *value) const;

private:
    UT_String myToken;
    UT_String myLabel;
    IMG_FileTagList myMenu;
    UT_String myDefault;
    float myMin, myMax;
    int myKind;
    int myUsage;
};

#endif
