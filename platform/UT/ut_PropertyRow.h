#ifndef UT_PROPERTYROW_H
#define UT_PROPERTYROW_H

// One row of an information tree: a list of texts, one per column.

#include "UT_StringArray.h"

class ut_PropertyRow
{
public:
    ut_PropertyRow() = default;

    // Appends a text (null counts as empty).
    void append(const char *text) { myTexts.append(text ? text : ""); }
    int entries() const { return myTexts.entries(); }
    const char *getText(int i) const
    {
        return i >= 0 && i < myTexts.entries() ? myTexts(i).nonNullBuffer() : nullptr;
    }

private:
    UT_StringArray myTexts;
};

#endif
