#ifndef UT_CONVERTCHARSET_H
#define UT_CONVERTCHARSET_H

// Conversion of NUL-terminated text between named character sets
// ("UTF-8", "ISO-8859-1", ...).  A null text or set name counts as empty.
// On success the result takes an owned copy of the converted text and the
// call returns true; on any failure (unknown set, invalid input, a character
// the target set cannot hold) it returns false and leaves the result as it
// was.

class UT_String;

bool UTconvertCharset(const char *text, const char *fromSet,
                      UT_String &result, const char *toSet);
bool UTconvertToUTF8(const char *text, UT_String &result,
                     const char *fromSet);
bool UTconvertFromUTF8(const char *text, UT_String &result,
                       const char *toSet);

#endif
