#ifndef UT_SYSMISC_H
#define UT_SYSMISC_H

class UT_String;

// On its first call only: raises the soft stack limit to 64 MiB when it is
// lower (the hard limit stays; a refusal is ignored).
void raiseStackLimit();

// The machine's host name; returns the result of gethostname (0 on success).
int UTgetHostName(UT_String &name);

#endif
