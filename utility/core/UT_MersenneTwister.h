#ifndef UT_MERSENNETWISTER_H
#define UT_MERSENNETWISTER_H

// MT19937 random generator.  The state is a position (0 to 624) and 625
// words: the 624 generator words and one spare word that is only carried
// along (copied, saved, loaded).

#include "SYS_Types.h"

#include <iosfwd>

class UT_StreamReader;

class UT_MersenneTwister
{
public:
    enum
    {
        STATE_SIZE = 624,
        WORD_COUNT = 625
    };

    // Seeded with 5489.
    UT_MersenneTwister();
    explicit UT_MersenneTwister(uint32 seed);

    // Fills the state from the seed and sets the position to 0 without
    // regenerating: the next 624 draws temper the seeded words themselves.
    void setSeed(uint32 seed);
    // Seeding from an array of keys; the draws that follow equal those of
    // the published generator seeded with the same keys.
    void setSeed(const uint32 *keys, int count);

    // Regenerates all 624 state words; returns the new word 0 (untempered).
    // The position is left for the caller.
    uint32 doReload();

    // The next tempered 32-bit number.
    uint32 urandom()
    {
        uint32 y;
        if (myPosition >= STATE_SIZE)
        {
            y = doReload();
            myPosition = 1;
        }
        else
            y = myState[myPosition++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

    // Binary: the position and the 625 words, each 32-bit big-endian
    // (2504 bytes).  Text: the position, a line end, each word followed by
    // a blank, a line end.  True when the stream took everything.
    bool save(std::ostream &os, bool binary) const;
    // Reads the form save() wrote, in the stream's mode (a UT_IStream).
    // True only when all 626 numbers were read and the position is at most
    // 624; otherwise the generator is unchanged.
    bool load(UT_StreamReader &is);

    // Replaces the whole state; refused (false, nothing changed) when the
    // position is above 624.
    bool setState(uint32 position, const uint32 *words);

    uint32 getPosition() const { return myPosition; }
    const uint32 *getState() const { return myState; }

private:
    uint32 myPosition;
    uint32 myState[WORD_COUNT];
};

#endif
