#ifndef ZCC_Reserved_h
#define ZCC_Reserved_h

class UT_StringArray;

// The reserved words of the language and the reserved parameter names of
// the operator family a context type belongs to.

// "Chop", "Pop", "Sop", "Cop2" for their context types, else "Shop".
const char *operatorFamily(int contextType);
// Registers every family's names on the first call; the family's list,
// also kept for checkReservedName.
const UT_StringArray &reservedParameters(int contextType);
bool isReservedWord(const char *name);
// 1 for a reserved word, 2 for a name of the kept list, else 0.
int checkReservedName(const char *name);
// Called last by both declarations; does nothing.
void reservedNameHook();

#endif
