#ifndef ZEL_CRYPTKEY_H
#define ZEL_CRYPTKEY_H

// The constants of the scrambled-section format: the 12-bit block tag and
// the generator's seed, multiplier and addend.  The three generator values
// come from the setting CORVANE_ZEL_CRYPT_KEY, "seed:multiplier:addend" as
// C integers (decimal, 0x hex or 0 octal), read once per process; without
// it they keep their defaults.  Every writer and reader of the format (the
// encryptor, the preprocessor's reader and the compiler) takes them from
// here, so files stay readable wherever the setting agrees.

#include "SYS_Types.h"

class ZEL_CryptKey
{
public:
    enum : uint32 { BLOCK_TAG = 0xC5A };
    enum : uint32
    {
        DEFAULT_SEED = 0x2F6B91D3u,
        DEFAULT_MULTIPLIER = 0x41C64E6Du,
        DEFAULT_ADDEND = 0x00003039u
    };

    uint32 mySeed;
    uint32 myMultiplier;
    uint32 myAddend;

    // The process's key: the setting, or the defaults.
    static const ZEL_CryptKey &get();
    // True when the setting is present but not three numbers (the
    // defaults are used then).
    static bool isSettingInvalid();
    // Parses "seed:multiplier:addend"; false leaves key unchanged.
    static bool parse(const char *text, ZEL_CryptKey &key);
    // Reads the setting again (after the environment changed).
    static void reload();
};

#endif
