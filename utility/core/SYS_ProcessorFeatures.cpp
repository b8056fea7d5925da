/*
 * Reports which x86 instruction set extensions the processor offers, as told by cpuid, and formats
 * byte counts for display. Environment variables can switch some extensions off; cached() keeps
 * each of those answers after the first call. computeMask() joins hardware tests and switches into
 * one bit mask, which SYSgetProcessor() keeps in theMask, so later changes to the environment do
 * not alter it.
 */
#include "SYS_ProcessorFeatures.h"

#include <atomic>
#include <cpuid.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

struct Regs
{
    unsigned a, b, c, d;
};

Regs
cpuid(unsigned leaf)
{
    Regs r = {0, 0, 0, 0};
    // An unsupported leaf gives all zeros, so its feature bits read as absent.
    if (!__get_cpuid(leaf, &r.a, &r.b, &r.c, &r.d))
        r = Regs{0, 0, 0, 0};
    return r;
}

bool
leaf1Edx(int bit)
{
    return (cpuid(1).d >> bit) & 1u;
}

bool
extEdx(int bit)
{
    if (unsigned(__get_cpuid_max(0x80000000u, nullptr)) < 0x80000001u)
        return false;
    return (cpuid(0x80000001u).d >> bit) & 1u;
}

// One cached answer: -1 until first asked.
template <bool (*F)()>
bool
cached()
{
    // Each F has its own copy of this static. Relaxed order is enough, as the number publishes no
    // other data and racing threads merely repeat the work.
    static std::atomic<int> answer(-1);
    int v = answer.load(std::memory_order_relaxed);
    if (v < 0)
    {
        v = F() ? 1 : 0;
        answer.store(v, std::memory_order_relaxed);
    }
    return v != 0;
}

// The switches chain: turning off MMX also turns off XMMX, and through it SSE and 3DNow.
bool envMMX() { return checkEnv("CORVANE_DISABLE_MMX"); }
bool envXMMX() { return checkMMX() && checkEnv("CORVANE_DISABLE_XMMX"); }
bool envSSE() { return checkXMMX() && checkEnv("CORVANE_DISABLE_SSE"); }
bool env3DNow() { return checkXMMX() && checkEnv("CORVANE_DISABLE_3DNOW"); }

int
computeMask()
{
    int mask = 0;
    bool mmx = hasMMX();
    if (mmx)
        mask |= SYS_PROC_MMX;
    // hasIntSSE() looks only at the hardware, so the switch is asked here; hasSSE() and hasSSE2()
    // ask checkSSE() themselves.
    if (mmx && checkXMMX() && hasIntSSE())
        mask |= SYS_PROC_XMMX;
    if (hasSSE())
        mask |= SYS_PROC_SSE;
    if (hasSSE2())
        mask |= SYS_PROC_SSE2;
    if (hasCondMov())
        mask |= SYS_PROC_CMOV;
    if (hasFPCondMov())
        mask |= SYS_PROC_FCMOV;
    if (hasHyperThreading())
        mask |= SYS_PROC_HT;
    if (mmx && check3DNow() && has3DNow())
        mask |= SYS_PROC_3DNOW;
    return mask;
}

// Negative until SYSgetProcessor() has computed the mask.
std::atomic<int> theMask(-1);

// Returns snprintf's count, which is the full length even when the text was cut to size. width
// pads the number alone, not the unit.
int
printFraction(char *buffer, size_t size, double value, const char *unit, int width)
{
    if (width <= 0)
        return std::snprintf(buffer, size, "%.2f %s", value, unit);
    return std::snprintf(buffer, size, "%*.2f %s", width, value, unit);
}

} // namespace

bool hasMMX() { return leaf1Edx(23); }

bool
hasIntSSE()
{
    // Full SSE includes the integer additions; a processor without it may still report them in the
    // extended leaf.
    if (leaf1Edx(25))
        return true;
    return extEdx(22);
}

bool hasSSE() { return hasMMX() && checkSSE() && leaf1Edx(25); }
bool hasSSE2() { return hasMMX() && checkSSE() && leaf1Edx(26); }
bool hasCondMov() { return leaf1Edx(15); }

bool
hasFPCondMov()
{
    unsigned d = cpuid(1).d;
    // FCMOV needs both conditional moves (bit 15) and an x87 unit (bit 0).
    return (d & (1u << 15)) && (d & 1u);
}

bool
hasHyperThreading()
{
    Regs r = cpuid(1);
    // The flag alone is not enough: bits 16 to 23 of EBX, the logical processor count, must exceed
    // 1.
    return ((r.d >> 28) & 1u) && ((r.b >> 16) & 0xffu) > 1;
}

bool has3DNow() { return extEdx(31); }

int
SYSgetVendorFeatures()
{
    Regs r = cpuid(0);
    char vendor[13];
    // cpuid returns the vendor's twelve letters in the order EBX, EDX, ECX, without a terminator.
    std::memcpy(vendor, &r.b, 4);
    std::memcpy(vendor + 4, &r.d, 4);
    std::memcpy(vendor + 8, &r.c, 4);
    vendor[12] = 0;
    if (!std::strcmp(vendor, "GenuineIntel"))
        return leaf1Edx(25) ? 4 : 0;
    if (!std::strcmp(vendor, "AuthenticAMD"))
        return extEdx(30) ? 128 : 0;
    return 0;
}

bool
checkEnv(const char *name)
{
    const char *value = std::getenv(name);
    // Returns true when the feature may be used: the variable is unset, "0" or not a number, such
    // as "yes". A value of "1" gives false.
    return !value || std::strtol(value, nullptr, 10) == 0;
}

bool checkMMX() { return cached<envMMX>(); }
bool checkXMMX() { return cached<envXMMX>(); }
bool checkSSE() { return cached<envSSE>(); }
bool check3DNow() { return cached<env3DNow>(); }

void
SYSgetProcessor(int &type, int &mask)
{
    int m = theMask.load(std::memory_order_relaxed);
    if (m < 0)
    {
        m = computeMask();
        theMask.store(m, std::memory_order_relaxed);
    }
    type = 3;
    mask = m;
}

int
SYSprintMemory(char *buffer, size_t size, int64 bytes, int width)
{
    // A negative count prints as -0.01; the unit's trailing space keeps it as wide as the others.
    if (bytes < 0)
        return printFraction(buffer, size, -0.01, "B ", width);
    // Small counts are shown in KB too: 1536 gives "1.50 KB" and 100 gives "0.10 KB", while
    // 1048576 moves on to "1.00 MB".
    if (bytes < 1048576)
        return printFraction(buffer, size, double(bytes) / 1024.0, "KB", width);
    if (bytes < 1073741824)
        return printFraction(buffer, size, double(bytes) / 1048576.0, "MB", width);
    return printFraction(buffer, size, double(bytes) / 1073741824.0, "GB", width);
}
