#ifndef UT_FILEUTIL_H
#define UT_FILEUTIL_H

// Small file operations: copy, move, remove, copy into a stream, cut path
// components, drop prefixed lines from a text file, clean up files along
// the general search path that would override a newly saved one, read one
// XML element's text, and lock a whole file.
//
// Failures are results (-1, false or 0 lines); nothing is printed.  A
// program with a user interface derives from the class to show messages and
// questions its own way; the base prints to standard error and answers yes.

#include "SYS_Types.h"

#include <iosfwd>

class UT_String;

class UT_FileUtil
{
public:
    UT_FileUtil() {}
    virtual ~UT_FileUtil();

    // Severity 0 message, 1 warning, 2 error, 3 fatal.
    virtual void printMessage(const char *message, int severity);
    // Non-zero for yes.
    virtual int askQuestion(const char *question);

    // 0 on success, -1 on failure.  The destination is replaced safely
    // (UT_FileReplacer): a failed copy leaves it as it was, or absent.
    static int copyFile(const char *src, const char *dst);
    static int copyFileToStream(const char *path, std::ostream &os);
    // rename, else copy and remove the source.
    static int moveFile(const char *src, const char *dst);
    static int removeFile(const char *path);

    // Cuts count trailing components ('/' or '\\' separated) off path.
    static void stripTrailingComponents(char *path, int count);

    // Counts the lines starting with prefix and, unless countOnly, removes
    // them (the file is replaced atomically).  Returns the count, or -1
    // when the rewrite failed (the file is then unchanged).
    static int removeLinesFromFile(const char *path, const char *prefix,
                                   bool countOnly);

    enum
    {
        OVERRIDE_ASK = 1,           // ask before each change
        OVERRIDE_INCLUDE_SELF = 2   // also handle the directory itself
    };
    // For the general-path directories before dir (and dir itself with
    // OVERRIDE_INCLUDE_SELF): removes dir/subdir/file, or only its lines
    // starting with linePrefix when given.  -1 when dir is not on the path.
    int removeOverridingFiles(const char *dir, const char *subdir,
                              const char *file, const char *label, int flags,
                              const char *linePrefix);

    // The text of the last element named element in the XML file, in
    // ISO-8859-1.  False (and an empty result) when there is none or the
    // file cannot be read or parsed.
    static bool getXMLElementText(const char *path, const char *element,
                                  UT_String &result);

    // Waits for a write lock on the whole file; releases it.
    static bool lockFile(int fd);
    static bool unlockFile(int fd);
};

#endif
