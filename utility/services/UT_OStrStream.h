#ifndef UT_OSTRSTREAM_H
#define UT_OSTRSTREAM_H

// An output stream into a growing memory block.  The contents are pcount()
// bytes at str() (no terminator is added).  str() freezes the block: a
// frozen block no longer grows and is not freed by the stream, so the
// caller either unfreezes it with freeze(false) or takes it over and
// releases it with delete[].

#include <ostream>
#include <streambuf>

class UT_OStrStream : public std::ostream
{
public:
    UT_OStrStream();
    // The size is only a hint and is not used.
    explicit UT_OStrStream(int size);
    ~UT_OStrStream() override;

    UT_OStrStream(const UT_OStrStream &) = delete;
    UT_OStrStream &operator=(const UT_OStrStream &) = delete;

    // The block (never null), frozen from now on.
    char *str();
    // Bytes written up to the put position.
    std::streamsize pcount() const;
    void freeze(bool frozen = true) { myBuf.myFrozen = frozen; }
    bool isFrozen() const { return myBuf.myFrozen; }

private:
    class Buf : public std::streambuf
    {
    public:
        Buf() = default;
        ~Buf() override;

        // Grows to hold at least need bytes; false when frozen.
        bool grow(size_t need);
        // The same, frozen or not.
        void reserve(size_t need);
        // Current put offset and the highest offset ever written.
        size_t used() const { return (size_t)(pptr() - pbase()); }
        size_t written() const;
        char *block() const { return pbase(); }

        bool myFrozen = false;
        size_t myHigh = 0;   // high-water mark before the last repositioning

    protected:
        // Moves the put position to offset within the block.
        void setPutOffset(size_t offset);

        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char *s, std::streamsize n) override;
        pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                         std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    };

    Buf myBuf;
};

#endif
