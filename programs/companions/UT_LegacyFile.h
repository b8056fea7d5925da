#ifndef UT_LEGACYFILE_H
#define UT_LEGACYFILE_H

#include <string>

// Configuration files where older installations kept them: a per-user
// ".dravix" directory, the installation root named by VORTELROOT or
// DRAVIXROOT (else "/ufs/dravix"), or a path list of directories separated
// by ":" or ";".  Output buffers carry their size; a candidate that does not
// fit is never written past it (it reads as the empty path).

// A new path (free it with free()): ~/.dravix/<base name> when that file
// exists, else <root>/<name>, else <root>/corvane/<name>; the root itself
// for a null name.
char *findLegacyFile(const char *name);
// The places findLegacyFile looks for name, in the order it looks, joined
// by ", " (for a message when none of them has it).
std::string legacyFilePlaces(const char *name);

// Writes the next directory of list joined with name into buf and returns
// the rest of the list, or null when the list is used up.
const char *nextPathCandidate(const char *list, const char *name, char *buf, int size);

// True with the path in buf when name (when it starts with "/", "./" or
// "../") or a candidate along list is a readable file.
bool findReadableFile(const char *name, const char *list, char *buf, int size);

// Up to n - 1 new paths (free each with free()), then a null entry;
// returns how many were stored.
int findAllReadableFiles(const char *name, const char *list, char **paths, int n);

// findReadableFile along the value of a variable, or along the default
// list when the variable is not set.
bool findFileOnVariablePath(const char *name, const char *variable, char *buf, int size);
bool findFileOnVariablePathOr(const char *name, const char *variable,
                              const char *default_list, char *buf, int size);

#endif
