/*
 * Defaults for keys that neither report memory nor support in-place storage.
 */
#include "UT_Hash.h"

UT_Hash::~UT_Hash() {}

int64
UT_Hash::getMemUsage() const
{
    return 0;
}

UT_Hash *
UT_Hash::copyInto(void *, size_t) const
{
    return nullptr;
}
