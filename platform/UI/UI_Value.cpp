/*
 * Holds a number with an optional text form and tells others when it changes. Setting it is
 * silent; the caller then calls changed, which runs the interests first and the feels after them.
 * refresh only redraws the feels.
 */
#include "UI_Value.h"

#include "UI_Feel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

UI_Value::UI_Value() : myNumber(0), myIsText(false), myNotifying(0) {}

UI_Value::UI_Value(double value) : myNumber(value), myIsText(false), myNotifying(0) {}

UI_Value::UI_Value(const char *text)
    : myText(text ? text : ""), myNumber(0), myIsText(true), myNotifying(0)
{
}

UI_Value::~UI_Value()
{
    for (UI_Feel *f : myFeels)
        f->valueGone(this);
}

void
UI_Value::setValue(double value)
{
    myNumber = value;
    // A text value keeps both forms in step: 2.5 also stores "2.5".
    if (myIsText)
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "%g", value);
        myText = buf;
    }
}

void
UI_Value::setValue(const char *text)
{
    myText = text ? text : "";
    myIsText = true;
    // The number is what the text starts with: "12 px" gives 12, "abc" gives 0.
    myNumber = std::atof(myText.c_str());
}

void
UI_Value::addInterest(const void *owner, Interest fn)
{
    myInterests.push_back(Entry{owner, std::move(fn), true});
}

void
UI_Value::removeInterest(const void *owner)
{
    // Only marked here, since changed may be walking the list by index and an erase would shift
    // it. A marked entry is not called again, even in the current round.
    for (Entry &e : myInterests)
        if (e.owner == owner)
            e.live = false;
    if (!myNotifying)
        myInterests.erase(std::remove_if(myInterests.begin(), myInterests.end(),
                                         [](const Entry &e) { return !e.live; }),
                          myInterests.end());
}

void
UI_Value::changed()
{
    // An interest may add or remove interests: walk by index over a count
    // taken first, so new ones wait for the next change.
    ++myNotifying;
    const size_t n = myInterests.size();
    for (size_t i = 0; i < n && i < myInterests.size(); ++i)
        if (myInterests[i].live)
        {
            // A copy, because fn may add an interest and so move the vector that holds it.
            Interest fn = myInterests[i].fn;
            fn(this);
        }
    --myNotifying;
    // Calls can nest, so only the outermost one removes dead entries; an inner one would shift the
    // outer walk.
    if (!myNotifying)
        myInterests.erase(std::remove_if(myInterests.begin(), myInterests.end(),
                                         [](const Entry &e) { return !e.live; }),
                          myInterests.end());
    // Walked in place, so valueChanged must not add or remove feels of this value.
    for (UI_Feel *f : myFeels)
        f->valueChanged(this);
}

void
UI_Value::addFeel(UI_Feel *feel)
{
    // A feel is listed once and so hears each change once.
    if (std::find(myFeels.begin(), myFeels.end(), feel) == myFeels.end())
        myFeels.push_back(feel);
}

void
UI_Value::removeFeel(UI_Feel *feel)
{
    myFeels.erase(std::remove(myFeels.begin(), myFeels.end(), feel), myFeels.end());
}

void
UI_Value::refresh()
{
    for (UI_Feel *f : myFeels)
        f->redraw();
}
