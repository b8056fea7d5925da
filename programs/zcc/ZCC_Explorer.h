#ifndef ZCC_Explorer_h
#define ZCC_Explorer_h

#include <ostream>

// The context explorer's printers (option -X).
void printLanguageHelp(std::ostream &os);
void printPlugInInstructions(std::ostream &os, unsigned contextMask);
// "name@codes": "&" marks the next argument written and the result, "*"
// marks it written; F I V P 3 4 S B are the types.
void printPlugInSignature(std::ostream &os, const char *text, bool singleResult);

#endif
