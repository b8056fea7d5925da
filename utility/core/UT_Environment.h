#ifndef UT_ENVIRONMENT_H
#define UT_ENVIRONMENT_H

// The package's private copy of the process environment: a heap array of
// owned "name=value" texts kept in strcmp order and null-terminated. Once it
// exists the process's environ points at it, so getenv() sees it too. It is
// rebuilt from environ whenever something else replaced environ. None of
// these functions takes a lock: set up and change the environment from one
// thread.
//
// A value returned by CorvaneGetenv stays valid until its variable is set
// again or unset.

// True when environ is not the private array (before first use, or after
// something else replaced it).
bool NEED_RESET();

// Copies every "name=value" entry of environ into a new private array, makes
// environ point at it and sorts it. The old entries are not freed.
void initializeEnvironment();
// Sorts the private array (qsort with cmpString).
void sortEnvironment();
// qsort comparator over two entry slots: strcmp of the texts.
int cmpString(const void *a, const void *b);
// Compares a variable name with an entry: an entry matches (0) exactly when
// it continues with '=' after the name.
int cmpVarName(const char *name, const char *entry);
// Index of the entry of name in the private array, or -1.
int findVariable(const char *name);

// Sets name to value (a null value is the empty text). Returns 0, or -1 for
// a null or empty name or a name holding '='.
int CorvaneSetenv(const char *name, const char *value);
// "name=value": sets name to value. A text without '=' does nothing (-1).
int CorvanePutenv(const char *text);
// The value of name, or null.
const char *CorvaneGetenv(const char *name);
// Removes name; 0 when it was set, -1 when it was not.
int CorvaneUnsetenv(const char *name);
// The private array itself, null-terminated.
char **CorvaneGetenvlist();

#endif
