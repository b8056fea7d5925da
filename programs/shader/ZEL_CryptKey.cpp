/*
 * Holds the process-wide key and turns the setting's text into its three numbers. The first get or
 * isSettingInvalid call loads it through reload, which restores the defaults before it parses, so
 * a missing or malformed setting leaves the defaults in force.
 */
#include "ZEL_CryptKey.h"

#include "UT_Environment.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace
{
const char *const theSetting = "CORVANE_ZEL_CRYPT_KEY";

ZEL_CryptKey theKey = {ZEL_CryptKey::DEFAULT_SEED,
                       ZEL_CryptKey::DEFAULT_MULTIPLIER,
                       ZEL_CryptKey::DEFAULT_ADDEND};
bool theLoaded = false;
bool theInvalid = false;

bool
parseWord(const char *&p, uint32 &value)
{
    while (std::isspace((unsigned char)*p))
        p++;
    // strtoull itself accepts a sign, so a digit is required first.
    if (!std::isdigit((unsigned char)*p))
        return false;
    errno = 0;
    char *end = nullptr;
    unsigned long long v = ::strtoull(p, &end, 0);
    if (errno || end == p || v > 0xFFFFFFFFull)
        return false;
    value = (uint32)v;
    p = end;
    while (std::isspace((unsigned char)*p))
        p++;
    return true;
}
} // namespace

bool
ZEL_CryptKey::parse(const char *text, ZEL_CryptKey &key)
{
    if (!text)
        return false;
    // Filled aside so that a failure in a later field leaves key as it was. "1:0x10:010" gives 1,
    // 16 and 8.
    ZEL_CryptKey k;
    const char *p = text;
    if (!parseWord(p, k.mySeed) || *p++ != ':' ||
        !parseWord(p, k.myMultiplier) || *p++ != ':' ||
        !parseWord(p, k.myAddend) || *p)
        return false;
    key = k;
    return true;
}

void
ZEL_CryptKey::reload()
{
    theKey.mySeed = DEFAULT_SEED;
    theKey.myMultiplier = DEFAULT_MULTIPLIER;
    theKey.myAddend = DEFAULT_ADDEND;
    const char *value = CorvaneGetenv(theSetting);
    // An empty setting counts as absent, not as invalid.
    theInvalid = value && *value && !parse(value, theKey);
    theLoaded = true;
}

const ZEL_CryptKey &
ZEL_CryptKey::get()
{
    if (!theLoaded)
        reload();
    return theKey;
}

bool
ZEL_CryptKey::isSettingInvalid()
{
    get();
    return theInvalid;
}
