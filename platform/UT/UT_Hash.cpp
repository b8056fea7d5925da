#include "UT_Hash.h"

UT_Hash::~UT_Hash() {}

int64
UT_Hash::getMemUsage() const
{
    return 0;
}
