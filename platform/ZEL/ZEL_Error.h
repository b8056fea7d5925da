#ifndef ZEL_Error_h
#define ZEL_Error_h

// The runtime's error and warning hooks: the program installs a callback
// for each; the runtime reports through ZELerror and ZELwarning, which
// print to standard error while no callback is installed.
typedef void (*ZEL_MessageHandler)(const char *text);

void ZELsetErrorHandler(ZEL_MessageHandler handler);
void ZELsetWarningHandler(ZEL_MessageHandler handler);
void ZELerror(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void ZELwarning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#endif
