#ifndef ZCC_Types_h
#define ZCC_Types_h

// Type codes of the compiler.
enum
{
    ZCC_TYPE_ERROR_UNREPORTED = -4,
    ZCC_TYPE_ERROR = -3,
    ZCC_TYPE_VOID = -2,
    ZCC_TYPE_UNDEF = -1,
    ZCC_TYPE_VECTOR4 = 0,
    ZCC_TYPE_VECTOR = 1,
    ZCC_TYPE_FLOAT = 2,
    ZCC_TYPE_INT = 3,
    ZCC_TYPE_STRING = 4,
    ZCC_TYPE_MATRIX3 = 5,
    ZCC_TYPE_MATRIX = 6,
    ZCC_TYPE_BSDF = 7,
    ZCC_TYPE_LABEL = 8
};

// "vector4", "vector", ... ; "undef" for -1, 8 and unknown codes.
const char *typeName(int type);
// The signature letter of a code 0-8; "" otherwise.
const char *typeLetter(int type);
// The type code of a signature letter; -1 for an unknown letter.
int typeFromLetter(char letter);
// Nearness rank used to prefer candidates.
int typeDistanceRank(int type);
// Number of doubles a value of the type holds (0 for string, bsdf, label).
int typeValueSize(int type);

#endif
