/*
 * Builds a symbol with deep-copied texts and an empty string default.
 */
#include "MI_Symbol.h"

MI_Symbol::MI_Symbol(int t, const char *n, const char *l)
    : type(t), name(UT_String::ALWAYS_DEEP, n), label(UT_String::ALWAYS_DEEP, l),
      stringDefault(UT_String::ALWAYS_DEEP, "")
{
}
