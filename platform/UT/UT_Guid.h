#ifndef UT_GUID_H
#define UT_GUID_H

// A 128-bit identifier, four 32-bit words.  A default-constructed id is new:
// distinct from every id made before in this process, and, through a
// random 64-bit process stamp, from the ids of other runs.  Words 0 and 1
// hold the stamp, words 2 and 3 a running number (word 3 its low half, so
// it changes with every new id).
//
// Text form: 32 lower-case hex digits, words 0 to 3.  Binary form: 16
// bytes, words 0 to 3, each big-endian.

#include "SYS_Types.h"

#include <iosfwd>

class UT_IStream;
class UT_String;

class UT_Guid
{
public:
    UT_Guid();
    UT_Guid(const UT_Guid &src) = default;
    UT_Guid &operator=(const UT_Guid &src) = default;

    bool operator==(const UT_Guid &other) const
    {
        return myWords[0] == other.myWords[0] && myWords[1] == other.myWords[1] &&
               myWords[2] == other.myWords[2] && myWords[3] == other.myWords[3];
    }
    bool operator!=(const UT_Guid &other) const { return !(*this == other); }

    // Word i (0 .. 3).
    uint32 getWord(int i) const { return myWords[i]; }

    void getString(UT_String &text) const;
    // Writes the 16 bytes; true when the stream took them.
    bool writeBinary(std::ostream &os) const;
    // Reads 16 bytes; on failure the id is unchanged.
    bool readBinary(UT_IStream &is);
    // Takes the 16 bytes of the binary form.
    void readBinary(const unsigned char *bytes);

private:
    uint32 myWords[4];
};

#endif
