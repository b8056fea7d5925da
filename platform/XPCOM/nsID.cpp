/*
 * Compares 128-bit identifiers and converts them to and from hexadecimal text; Parse accepts what
 * ToString writes.
 */
#include "nsID.h"

#include <cstdio>
#include <cstring>

bool
nsID::Equals(const nsID &o) const
{
    return m0 == o.m0 && m1 == o.m1 && m2 == o.m2 && memcmp(m3, o.m3, sizeof(m3)) == 0;
}

bool
nsID::Parse(const char *text)
{
    if (!text)
        return false;
    const bool braces = *text == '{';
    const char *s = braces ? text + 1 : text;
    unsigned v[11];
    int used = 0;
    // sscanf also matches fields with fewer digits than their width, so the consumed length from
    // %n must be 36 as well: 32 digits and 4 hyphens. Text such as "1-2-3-..." fails here.
    if (sscanf(s, "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x%n", &v[0], &v[1], &v[2], &v[3], &v[4],
               &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &used)
            != 11
        || used != 36)
        return false;
    if (braces ? strcmp(s + 36, "}") != 0 : s[36] != '\0')
        return false;
    // The fields are assigned only after all checks, so a failed parse leaves the identifier
    // unchanged.
    m0 = v[0];
    m1 = (uint16_t)v[1];
    m2 = (uint16_t)v[2];
    for (int i = 0; i < 8; ++i)
        m3[i] = (uint8_t)v[3 + i];
    return true;
}

std::string
nsID::ToString() const
{
    // The text takes 36 characters, 2 braces and the terminator, 39 bytes in all.
    char buf[40];
    snprintf(buf, sizeof(buf), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", m0, m1, m2,
             m3[0], m3[1], m3[2], m3[3], m3[4], m3[5], m3[6], m3[7]);
    return buf;
}
