#ifndef UT_FILEREPLACER_H
#define UT_FILEREPLACER_H

// Replaces a file safely.  open() makes a new file beside the target
// (".<stem>.<random><ext>", so the target's extension stays last for
// writers that pick a format by name); the caller writes it through the
// descriptor, a FILE, an ostream or by name (getTempPath); commit() checks
// every write and the close, flushes it to disk and renames it over the
// target.  Any failure, or destroying the object before commit, removes the
// new file and leaves the old one as it was.
//
// The new file gets the old file's mode (and owner where allowed), or
// 0666 (setNewFileMode) less the umask when there was none.  A symbolic link is written
// through: the file it names is replaced and the link stays; a link to a
// missing file is refused.  A target that exists but is no regular file (a
// device, a pipe) is written in place, every write still checked.
//
// Failures are results: getError() says "<file>: <reason>"; nothing is
// printed.
//
// A new file not yet committed is removed when the process exits or is
// stopped by SIGHUP, SIGINT or SIGTERM (for signals the program left at
// their default action; the process then still ends by the signal).

#include <cstdio>
#include <iosfwd>
#include <string>

class ut_ReplacerStreamBuf;

class UT_FileReplacer
{
public:
    UT_FileReplacer();
    ~UT_FileReplacer();

    UT_FileReplacer(const UT_FileReplacer &) = delete;
    UT_FileReplacer &operator=(const UT_FileReplacer &) = delete;

    // The mode a target that did not exist gets, less the umask (0666 by
    // default; 0600 for a file only its owner may read).  Set before open.
    void setNewFileMode(unsigned mode) { myNewMode = mode & 07777; }

    // Starts a new file for target; false when it cannot be made.  With
    // inPlace the target itself is created or emptied and written (a new
    // temporary file that replaces nothing): every write is still checked,
    // nothing is renamed or flushed to disk.
    bool open(const char *target, bool inPlace = false);
    bool isOpen() const { return myFd >= 0; }

    // Ways to write the new file; use one of them.  Null or -1 when closed.
    // The FILE and the stream write through write(), so the first failure
    // and its reason are kept and nothing more is written after it.
    int getFd() const { return myFd; }
    FILE *getFile();
    std::ostream *getStream();
    const char *getTempPath() const { return myTemp.c_str(); }

    // Writes all of len bytes to the descriptor, retrying short writes;
    // false (and the replacement failed) at the first error.
    bool write(const void *data, size_t len);
    // Marks the replacement failed (a writer's own error); commit refuses.
    void fail(int err);

    // Puts the new file in place.  False when anything failed: the new file
    // is removed and the target is as it was.
    bool commit();
    // Removes the new file without touching the target.
    void abandon();

    // The file replaced (a link's target), and the first failure.
    const std::string &getTarget() const { return myTarget; }
    const std::string &getError() const { return myError; }
    int getErrno() const { return myErrno; }

private:
    bool setError(int err, const char *what = nullptr);
    void closeAll();

    std::string myTarget;
    std::string myTemp;
    std::string myError;
    FILE *myFile;
    std::ostream *myStream;
    ut_ReplacerStreamBuf *myStreamBuf;
    int myFd;
    int myErrno;
    unsigned myMode;
    unsigned myNewMode;
    unsigned myUid;
    unsigned myGid;
    int myLiveSlot;
    bool myInPlace;
    bool myHadTarget;
};

#endif
