#ifndef UT_FILETYPE_H
#define UT_FILETYPE_H

// Channel and geometry file kinds by suffix. Text forms carry 256 more than
// their binary forms.

// The code of the name's suffix (the text from the last '.', compared
// ignoring case), or -1 when it has none or no known one.
int fileTypeFromName(const char *name);
// The suffix of the first table row with code, or null.
const char *fileTypeSuffix(int code);

#endif
