#ifndef UT_TOKENSTRING_H
#define UT_TOKENSTRING_H

// A key built from a sequence of values.  Two token strings are equal when
// the same values were appended in the same order (each value is stored
// with its kind, texts with their length, so different sequences do not
// run together).  The hash is kept up to date with every append.

#include "SYS_Types.h"

class UT_TokenString
{
public:
    UT_TokenString();
    UT_TokenString(const UT_TokenString &src);
    UT_TokenString &operator=(const UT_TokenString &src);
    ~UT_TokenString();

    void clear();

    // asText: the value's decimal digits, else its eight bytes; the two
    // forms of one value are different tokens.
    void append(int64 value, bool asText = false);
    void append(int32 value);
    void append(fpreal32 value);
    void append(fpreal64 value);
    // A null text is a token of its own, distinct from the empty text.
    void append(const char *text);

    bool operator==(const UT_TokenString &other) const;
    bool operator!=(const UT_TokenString &other) const { return !(*this == other); }

    uint32 getHash() const { return myHash; }
    // A new copy that the caller deletes.
    UT_TokenString *duplicate() const { return new UT_TokenString(*this); }
    // Bytes of the object and its buffer.
    int64 getMemSize() const { return (int64)sizeof(*this) + myCapacity; }

    // The encoded tokens.
    const char *getData() const { return myData; }
    int64 getLength() const { return myLength; }

private:
    void add(const char *bytes, int64 n);

    char *myData;
    int64 myLength;
    int64 myCapacity;
    uint32 myHash;
};

#endif
