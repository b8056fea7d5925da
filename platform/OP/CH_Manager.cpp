/*
 * Converts between time and frames, scales values between host units and metre-kilogram-second
 * units, and expands frame and time variables in text. The conversions read the rate and unit
 * scales stored in the manager, whose setters drop values that are not positive, so the divisions
 * by them are never by zero. CHgetManager picks which manager callers share.
 */
#include "CH_Manager.h"

#include "OP_Director.h"
#include "UT_String.h"
#include "UT_WorkBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

CH_Manager::CH_Manager() : mySamplesPerSec(24.0), myUnitLength(1.0), myUnitMass(1.0)
{
}

void
CH_Manager::setSamplesPerSec(fpreal64 fps)
{
    if (fps > 0.0)
        mySamplesPerSec = fps;
}

int
CH_Manager::getFrame(fpreal64 time) const
{
    // Halves round up: at 24 per second, time 0.02 is sample 1.48 and gives frame 1.
    return (int)std::floor(getSample(time) + 0.5);
}

void
CH_Manager::setUnitLength(fpreal64 metres)
{
    if (metres > 0.0)
        myUnitLength = metres;
}

void
CH_Manager::setUnitMass(fpreal64 kilograms)
{
    if (kilograms > 0.0)
        myUnitMass = kilograms;
}

fpreal64
CH_Manager::scaleToMKS(const char *units) const
{
    if (!units)
        return 1.0;
    // Each word multiplies in its base scale raised to its exponent: with a unit length of 0.01,
    // "m2 s-1" gives 0.0001, since seconds need no scaling.
    fpreal64 scale = 1.0;
    const char *p = units;
    while (*p)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        const char *sym = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '-' && *p != '+' && (*p < '0' || *p > '9'))
            ++p;
        const long len = p - sym;
        long exponent = 1;
        if (*p == '-' || *p == '+' || (*p >= '0' && *p <= '9'))
        {
            char *end;
            exponent = std::strtol(p, &end, 10);
            p = end;
        }
        // A word such as "m-x" gives strtol no digits, so the exponent is 0 and p stays put; this
        // skip is what moves the loop on.
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        fpreal64 base = 1.0;
        if (len == 1 && sym[0] == 'm')
            base = myUnitLength;
        else if (len == 2 && sym[0] == 'k' && sym[1] == 'g')
            base = myUnitMass;
        if (base != 1.0 && exponent != 0)
            scale *= std::pow(base, (fpreal64)exponent);
    }
    return scale;
}

fpreal64
CH_Manager::scaleFromMKS(const char *units) const
{
    return 1.0 / scaleToMKS(units);
}

fpreal64
CH_Manager::niceNumber(fpreal64 v, int digits)
{
    if (v == 0.0 || !std::isfinite(v))
        return v;
    if (digits < 1)
        digits = 1;
    const int magnitude = (int)std::floor(std::log10(std::fabs(v)));
    // For 123456 and 3 digits the magnitude is 5 and the shift -3, so the value is divided by
    // 1000, rounded to 123 and returned as 123000.
    const int shift = digits - 1 - magnitude;
    // Scale by an exact power of ten on the side that keeps precision.
    if (shift >= 0)
    {
        const fpreal64 f = std::pow(10.0, shift);
        return std::round(v * f) / f;
    }
    const fpreal64 f = std::pow(10.0, -shift);
    return std::round(v / f) * f;
}

CH_Manager *
CHgetManager()
{
    if (OP_Director *dir = OPgetDirector())
        return dir->getChannelManager();
    // Never deleted, so it stays usable during exit. Its settings are separate from those of a
    // director made later.
    static CH_Manager *theManager = new CH_Manager;
    return theManager;
}

namespace
{
struct ExpandData
{
    const CH_Manager *myManager;
    fpreal64 myTime;
    std::string myValue;
};

const char *
expandLookup(const char *name, void *data)
{
    ExpandData *d = static_cast<ExpandData *>(data);
    char buf[64];
    if (std::strcmp(name, "F") == 0)
        std::snprintf(buf, sizeof(buf), "%d", d->myManager->getFrame(d->myTime));
    else if (std::strcmp(name, "FF") == 0)
        std::snprintf(buf, sizeof(buf), "%.17g", d->myManager->getSample(d->myTime));
    else if (std::strcmp(name, "T") == 0)
        std::snprintf(buf, sizeof(buf), "%.17g", d->myTime);
    else if (std::strcmp(name, "FPS") == 0)
        std::snprintf(buf, sizeof(buf), "%.17g", d->myManager->getSamplesPerSec());
    else
        return wrapCorvaneGetenv(name, nullptr);
    // The text must outlive this call, so it moves from the local buffer into the caller's data;
    // the next built-in variable overwrites it.
    d->myValue = buf;
    return d->myValue.c_str();
}
} // namespace

std::string
CH_Manager::expandString(const char *text, fpreal64 time) const
{
    ExpandData data{this, time, std::string()};
    UT_WorkBuffer buf;
    UTVariableScan(buf, text ? text : "", expandLookup, &data, true, true);
    return std::string(buf.buffer() ? buf.buffer() : "", size_t(buf.length()));
}
