/*
 * Looks up options by letter in a short list, and falls back to the standard streams when none
 * were set.
 */
#include "CMD_Args.h"

#include <iostream>

bool
CMD_Args::found(int letter) const
{
    for (const Option &o : myOptions)
        if (o.myLetter == letter)
            return true;
    return false;
}

const char *
CMD_Args::argp(int letter, int i) const
{
    for (const Option &o : myOptions)
        if (o.myLetter == letter)
            return (i >= 0 && i < int(o.myValues.size())) ? o.myValues[size_t(i)].c_str() : "";
    return "";
}

// Each letter has one entry at most: giving an option again replaces its values, so the last use
// on a line wins.
void
CMD_Args::setOption(int letter, std::vector<std::string> values)
{
    for (Option &o : myOptions)
        if (o.myLetter == letter)
        {
            o.myValues = std::move(values);
            return;
        }
    myOptions.push_back(Option{letter, std::move(values)});
}

std::ostream &
CMD_Args::out() const
{
    return myOut ? *myOut : std::cout;
}

std::ostream &
CMD_Args::err() const
{
    return myErr ? *myErr : std::cerr;
}
