/*
 * Translates the integer type codes used across the compiler into names, signature letters, ranks
 * and value sizes, and a letter back into its code. The lookups keep no state, and each has a
 * fallback for codes or letters it doesn't know.
 */
#include "ZCC_Types.h"

const char *
typeName(int type)
{
    switch (type)
    {
    case -3: return "error";
    case -2: return "void";
    case 0: return "vector4";
    case 1: return "vector";
    case 2: return "float";
    case 3: return "int";
    case 4: return "string";
    case 5: return "matrix3";
    case 6: return "matrix";
    case 7: return "bsdf";
    default: return "undef";
    }
}

const char *
typeLetter(int type)
{
    // Indexed by type code, so the order must agree with the cases of typeFromLetter: code 5 gives
    // "3", and '3' gives 5 back.
    static const char *const theLetters[] = {"P", "V", "F", "I", "S", "3", "4",
                                             "B", "L"};
    return type >= 0 && type <= 8 ? theLetters[type] : "";
}

int
typeFromLetter(char letter)
{
    switch (letter)
    {
    case 'P': return 0;
    case 'V': return 1;
    case 'F': return 2;
    case 'I': return 3;
    case 'S': return 4;
    case '3': return 5;
    case '4': return 6;
    case 'B': return 7;
    case 'L': return 8;
    default: return -1;
    }
}

int
typeDistanceRank(int type)
{
    switch (type)
    {
    case 3: return 1;
    case 2: return 2;
    case 1: return 11;
    case 0: return 12;
    case 5: return 21;
    case 6: return 22;
    case 4: return 31;
    case 7: return 35;
    case 8: return 41;
    // Larger than the ranks above, so an unknown code ranks farthest.
    default: return 10000;
    }
}

int
typeValueSize(int type)
{
    switch (type)
    {
    case 0: return 4;
    case 1: return 3;
    case 2:
    case 3: return 1;
    case 5: return 9;
    case 6: return 16;
    default: return 0;
    }
}
