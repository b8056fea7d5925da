#ifndef UT_MESSAGES_H
#define UT_MESSAGES_H

// Plain message printers of the small programs and older code. Everything
// goes to standard error. Quiet mode (the VERBOSE variable unset or 0) keeps
// report messages instead of printing them. Process-wide state, one thread.

#if defined(__GNUC__)
#define UT_MESSAGES_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define UT_MESSAGES_PRINTF(f, a)
#endif

// 1 when VERBOSE is unset or its number is 0, else 0; computed on first use.
int isQuiet();
void setQuiet(int quiet);

// Prints the message and ends the process with status 1.
[[noreturn]] void fatalMessage(const char *format, ...) UT_MESSAGES_PRINTF(1, 2);

// Prints the message unless warnings are muted; returns the muted value.
int warnMessage(const char *format, ...) UT_MESSAGES_PRINTF(1, 2);
void setWarningsMuted(int muted);

// Formats the message (cut at 4099 characters); prints it when not quiet,
// else keeps it as the last message.
void reportMessage(const char *format, ...) UT_MESSAGES_PRINTF(1, 2);
// reportMessage of "text: strerror(errno)\n".
void reportErrno(const char *text);
// The message followed by ": (strerror(errno))\n", cut at 4095 characters.
void reportErrnoMessage(const char *format, ...) UT_MESSAGES_PRINTF(1, 2);

// The last message kept in quiet mode, or null.
const char *getLastMessage();

#endif
