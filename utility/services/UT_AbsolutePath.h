#ifndef UT_ABSOLUTEPATH_H
#define UT_ABSOLUTEPATH_H

// Absolute-path tests. Besides "/" paths, texts that start with a registered
// prefix or with "op:" are absolute, and a "file:" prefix is looked through.

class UT_String;
class UT_StringArray;

// False for null or empty; true for a registered prefix (the last
// registered tried first) or "op:"; "file:" gives the answer for the rest;
// otherwise whether the first character is '/'.
bool UTisAbsolutePath(const char *path);
// "/", a registered prefix or "op:" (each with one optional trailing '/'),
// or "file:" followed by a root.
bool UTisRootPath(const char *path);
// Starts with "/", "./" or "../".
bool UTfullPathSpecified(const char *path);
bool UTunixFullPathSpecified(const char *path);
// A directory the process may read and search. An empty path or one ending
// in ':' is tested with a '/' appended.
bool UTisValidDirectory(const char *path);

// The registered prefixes (process-wide).
UT_StringArray &UTgetAbsolutePathPrefixes();
// Registers prefix when it is new; its index.
int UTaddAbsolutePathPrefix(const char *prefix);

// Makes a relative path absolute against base (its "file:" prefix dropped)
// or, without a base, the working directory, and collapses "." and "..".
// A "file:" prefix on the path or the base is put back in front. Empty and
// absolute paths are left alone.
void UTmakeAbsoluteFilePath(UT_String &path, const char *base);

#endif
