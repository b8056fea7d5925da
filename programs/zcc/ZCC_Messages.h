#ifndef ZCC_Messages_h
#define ZCC_Messages_h

#include <cstdio>

// The compiler's three printers. All output goes to one stream (standard
// error until an error file is opened) under a message level: info prints
// at level 0, warnings at 1 or lower, errors at 2 or lower. After more
// than 50 error lines printing stops for the rest of the run.
void printInfo(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void printWarning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void printError(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

void setMessageLevel(int level);
int getMessageLevel();
// Opens the error file (binary, truncated); false (message 3009 for a
// path that cannot be opened) when it is not open.
bool openErrorFile(const char *path);
// Routes the runtime's error and warning callbacks into the printers.
void installRuntimeHooks();

// For tests: the stream, the level and the error-line count.
void setMessageStream(FILE *fp);
void resetMessagePrinters();

#endif
