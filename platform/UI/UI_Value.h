#ifndef UI_VALUE_H
#define UI_VALUE_H

// A value shown or edited by the interface: a number or a text.  Setting
// it notifies nobody; changed() then calls every interest in the order they
// were added, and refresh() redraws the feels that show it.

#include "UI_Object.h"

#include <functional>
#include <string>
#include <vector>

class UI_Feel;

class UI_Value : public UI_Object
{
public:
    typedef std::function<void(UI_Value *)> Interest;

    UI_Value();
    explicit UI_Value(double value);
    explicit UI_Value(const char *text);
    ~UI_Value() override;

    const char *className() const override { return "UI_Value"; }

    void setValue(double value);
    void setValue(const char *text);
    double getFloat() const { return myNumber; }
    int getInt() const { return int(myNumber); }
    const std::string &getString() const { return myText; }
    bool isText() const { return myIsText; }

    // Calls fn after each changed(); owner (may be null) names it for
    // removeInterest.
    void addInterest(const void *owner, Interest fn);
    void removeInterest(const void *owner);
    void changed();
    bool hasInterests() const { return !myInterests.empty(); }

    // Feels that draw this value.
    void addFeel(UI_Feel *feel);
    void removeFeel(UI_Feel *feel);
    void refresh();

private:
    struct Entry
    {
        const void *owner;
        Interest fn;
        bool live;
    };
    std::vector<Entry> myInterests;
    std::vector<UI_Feel *> myFeels;
    std::string myText;
    double myNumber;
    bool myIsText;
    int myNotifying;
};

#endif
