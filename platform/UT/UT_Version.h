#ifndef UT_VERSION_H
#define UT_VERSION_H

// The project's version text ("major.minor.build").
const char *UTgetFullVersion();

#endif
