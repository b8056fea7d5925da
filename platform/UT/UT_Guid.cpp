/*
 * Builds ids from a process stamp and a running count, and converts them to text and to and from
 * bytes. The constructor gets the stamp from getStamp, which makes it on first use, then takes the
 * next value of theCounter. Both are atomics shared by all threads.
 */
#include "UT_Guid.h"

#include "UT_IStream.h"
#include "UT_String.h"

#include <atomic>
#include <chrono>
#include <ostream>

#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

namespace
{
// Zero means not made yet, which is why makeStamp never returns it.
std::atomic<uint64> theStamp{0};
std::atomic<uint64> theCounter{0};

uint64
mix64(uint64 x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

uint64
makeStamp()
{
    uint64 seed = 0;
    if (getrandom(&seed, sizeof(seed), GRND_NONBLOCK) != (ssize_t)sizeof(seed))
        seed = 0;
    // Without entropy, the clock and the process id still differ per run.
    seed ^= mix64((uint64)std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= mix64((uint64)std::chrono::system_clock::now().time_since_epoch().count() +
                  ((uint64)::getpid() << 40));
    return seed ? seed : 1;
}

// A forked child must not repeat its parent's ids.
void
restampChild()
{
    theStamp.store(makeStamp());
}

uint64
getStamp()
{
    uint64 s = theStamp.load(std::memory_order_acquire);
    if (s)
        return s;
    // The fork handler is registered before this thread stores a stamp, so a child that inherits
    // the stamp replaces it.
    static const bool theRegistered = [] {
        pthread_atfork(nullptr, nullptr, restampChild);
        return true;
    }();
    (void)theRegistered;
    uint64 expected = 0;
    // When threads race here the first stamp stored wins; the others' exchanges fail and they load
    // the winner's.
    theStamp.compare_exchange_strong(expected, makeStamp());
    return theStamp.load(std::memory_order_acquire);
}
} // namespace

UT_Guid::UT_Guid()
{
    uint64 stamp = getStamp();
    uint64 n = theCounter.fetch_add(1, std::memory_order_relaxed);
    myWords[0] = (uint32)(stamp >> 32);
    myWords[1] = (uint32)stamp;
    myWords[2] = (uint32)(n >> 32);
    myWords[3] = (uint32)n;
}

void
UT_Guid::getString(UT_String &text) const
{
    static const char theDigits[] = "0123456789abcdef";
    char buf[33];
    // The highest digit comes first: the shift is 28 for d = 0 and 0 for d = 7.
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 8; ++d)
            buf[w * 8 + d] = theDigits[(myWords[w] >> (28 - 4 * d)) & 0xF];
    buf[32] = 0;
    text.harden(buf, 32);
}

bool
UT_Guid::writeBinary(std::ostream &os) const
{
    char buf[16];
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            buf[w * 4 + b] = (char)(myWords[w] >> (24 - 8 * b));
    os.write(buf, 16);
    return !os.fail();
}

bool
UT_Guid::readBinary(UT_IStream &is)
{
    // A local buffer takes the bytes, so a short read cannot leave myWords half replaced.
    unsigned char buf[16];
    if (is.bread((char *)buf, 16) != 16)
        return false;
    readBinary(buf);
    return true;
}

void
UT_Guid::readBinary(const unsigned char *bytes)
{
    // Bytes are widened before shifting: as a plain int, 0x80 << 24 would not fit.
    for (int w = 0; w < 4; ++w)
        myWords[w] = ((uint32)bytes[w * 4] << 24) | ((uint32)bytes[w * 4 + 1] << 16) |
                     ((uint32)bytes[w * 4 + 2] << 8) | bytes[w * 4 + 3];
}
