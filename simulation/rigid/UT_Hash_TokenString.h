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
    // Frees the token.
    ~UT_Hash_TokenString() override;

    // 0 when other holds an equal token (two empty keys are equal), else not 0.
    int compare(const UT_Hash &other) const override;
    // Takes a copy of other's token.
    void copy(const UT_Hash &other) override;
    // The token's hash (0 for an empty key).
    unsigned hash() const override;
    // A new key with a copy of the token (the caller owns it).
    UT_Hash *copy() const override;
    // The bytes the key and its token take.
    int64 getMemUsage() const override;

    // The token, null for an empty key.
    const UT_TokenString *getToken() const { return myToken; }

private:
    UT_TokenString *myToken;
};

#endif
