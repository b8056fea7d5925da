/*
 * Wraps a heap-allocated token string as a hash key; copying a key duplicates the token rather
 * than sharing the pointer, since each destructor deletes its own.
 */
#include "UT_Hash_TokenString.h"

#include "UT_TokenString.h"

UT_Hash_TokenString::UT_Hash_TokenString(UT_TokenString *token) : myToken(token) {}

UT_Hash_TokenString::~UT_Hash_TokenString()
{
    delete myToken;
}

int
UT_Hash_TokenString::compare(const UT_Hash &other) const
{
    // The cast is unchecked: other must also be a UT_Hash_TokenString.
    const UT_TokenString *o = static_cast<const UT_Hash_TokenString &>(other).myToken;
    if (!myToken || !o)
        return myToken == o ? 0 : 1;
    return *myToken == *o ? 0 : 1;
}

void
UT_Hash_TokenString::copy(const UT_Hash &other)
{
    const UT_TokenString *o = static_cast<const UT_Hash_TokenString &>(other).myToken;
    // Copying a key onto itself must stop here, or the delete below would free the token about to
    // be duplicated.
    if (o == myToken)
        return;
    delete myToken;
    myToken = o ? o->duplicate() : nullptr;
}

unsigned
UT_Hash_TokenString::hash() const
{
    return myToken ? myToken->getHash() : 0;
}

UT_Hash *
UT_Hash_TokenString::copy() const
{
    return new UT_Hash_TokenString(myToken ? myToken->duplicate() : nullptr);
}

int64
UT_Hash_TokenString::getMemUsage() const
{
    return (myToken ? myToken->getMemSize() : 0) + (int64)sizeof(*this);
}
