#ifndef UI_STRINGLIST_H
#define UI_STRINGLIST_H

// A menu value: a list of entries and the chosen one (its index is the
// value's number).

#include "UI_Value.h"

#include <string>
#include <vector>

class UI_StringList : public UI_Value
{
public:
    UI_StringList() : UI_Value(0.0) {}
    const char *className() const override { return "UI_StringList"; }

    void clear() { myEntries.clear(); }
    void append(const std::string &entry) { myEntries.push_back(entry); }
    int entries() const { return int(myEntries.size()); }
    const std::string &operator()(int i) const { return myEntries[size_t(i)]; }

private:
    std::vector<std::string> myEntries;
};

#endif
