/*
 * Copies a binding's texts and numbers, so the caller's arrays need not outlive the constructor.
 */
#include "DS_SelectorBinding.h"

DS_SelectorBinding::DS_SelectorBinding(const char *const texts[6],
                                       const int numbers[4])
{
    // A non-null array must have six readable entries; null ones become empty.
    for (int i = 0; i < 6; ++i)
        myTexts[i] = texts && texts[i] ? texts[i] : "";
    for (int i = 0; i < 4; ++i)
        myNumbers[i] = numbers ? numbers[i] : 0;
}

const char *
DS_SelectorBinding::getText(int i) const
{
    return i >= 0 && i < 6 ? myTexts[i].c_str() : "";
}

int
DS_SelectorBinding::getNumber(int i) const
{
    return i >= 0 && i < 4 ? myNumbers[i] : 0;
}
