#ifndef UT_HASH_TOKENSTRING_H
#define UT_HASH_TOKENSTRING_H

// Hash key holding a token string of its own: the key of the table of
// shared affector lists.  Equal when the token strings are equal; the hash
// is the one the token string keeps.

#include "UT_Hash.h"

class UT_TokenString;

class UT_Hash_TokenString : public UT_Hash
{
public:
    // Takes ownership of token (which may be null: an empty key).
    explicit UT_Hash_TokenString(UT_TokenString *token);
    ~UT_Hash_TokenString() override;

    int compare(const UT_Hash &other) const override;
    void copy(const UT_Hash &other) override;
    unsigned hash() const override;
    UT_Hash *copy() const override;
    int64 getMemUsage() const override;

    const UT_TokenString *getToken() const { return myToken; }

private:
    UT_TokenString *myToken;
};

#endif
