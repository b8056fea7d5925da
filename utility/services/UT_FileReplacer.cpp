/*
 * Replaces a file in one step: the new contents go to a hidden file beside the target, which is
 * renamed over it when complete. The order is open, then writes through write, getFile or
 * getStream, then commit or abandon. The first failure is kept in myErrno, blocks later writes and
 * makes commit discard the new file. Devices, pipes and callers asking for it are written in
 * place, without that protection. A process-wide table of unfinished files lets an exit or
 * stopping signal remove them.
 */
#include "UT_FileReplacer.h"

#include "ut_ReplacerStreamBuf.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const int theNameTries = 100;
// Room for the dot, the random part and the separator in a 255-byte name.
const size_t theMaxBase = 200;

std::atomic<unsigned> theNameCount{0};

// The new files of live replacers, removed when a stopping signal or an
// exit ends the process before they are committed or abandoned.
const int theLiveSlots = 64;
// Each used slot owns a strdup copy of a path. The entries are atomic because a signal handler
// reads them without a lock.
std::atomic<char *> theLive[theLiveSlots];
// A forked child inherits the table; the process id keeps it from removing its parent's files.
std::atomic<pid_t> theLiveOwner[theLiveSlots];
std::atomic<bool> theCleanupInstalled{false};
const int theStopSignals[] = {SIGHUP, SIGINT, SIGTERM};

// Runs inside a signal handler, so it must keep to calls allowed there: no allocation, locks or
// stdio.
void
removeLive()
{
    const pid_t self = ::getpid();
    for (int i = 0; i < theLiveSlots; ++i)
    {
        const char *path = theLive[i].load();
        if (path && theLiveOwner[i].load() == self)
            ::unlink(path);
    }
}

void
stopHandler(int sig)
{
    const int saved = errno;
    removeLive();
    // Ends the process by the signal itself once the handler returns.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    // The signal is blocked while its handler runs, so raise leaves it pending until the return.
    // The parent process then sees a death by signal, not an ordinary exit.
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = saved;
}

void
exitHandler()
{
    removeLive();
}

// Only signals left at their default take the handler: a program's own
// handling stays as it is.
void
installCleanup()
{
    if (theCleanupInstalled.exchange(true))
        return;
    std::atexit(exitHandler);
    for (int sig : theStopSignals)
    {
        struct sigaction old;
        // An ignored signal is also left alone, so a program started under nohup keeps ignoring
        // SIGHUP.
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof(sa));
        sa.sa_handler = stopHandler;
        sigemptyset(&sa.sa_mask);
        // Blocks the other stopping signals too, so a second one cannot interrupt the cleanup.
        for (int other : theStopSignals)
            sigaddset(&sa.sa_mask, other);
        ::sigaction(sig, &sa, nullptr);
    }
}

// The slot that now holds path, or -1 when every slot is taken.
int
addLive(const std::string &path)
{
    // A separate C string, because the handler cannot rely on a std::string that its owner may
    // change.
    char *copy = ::strdup(path.c_str());
    if (!copy)
        return -1;
    for (int i = 0; i < theLiveSlots; ++i)
    {
        // Reset on each pass, since a failed exchange stores the slot's current pointer in it.
        char *none = nullptr;
        if (theLive[i].compare_exchange_strong(none, copy))
        {
            theLiveOwner[i].store(::getpid());
            return i;
        }
    }
    ::free(copy);
    return -1;
}

// The slot is emptied before the copy is freed, so a later load cannot return a freed pointer.
// Setting slot to -1 makes repeated calls harmless.
void
dropLive(int &slot)
{
    if (slot < 0)
        return;
    ::free(theLive[slot].exchange(nullptr));
    slot = -1;
}

// The process's umask, read without changing it where the system says it.
mode_t
currentUmask()
{
    // On Linux the status file gives the mask in octal. A mask of 0022 turns the default mode 0666
    // into 0644 in open.
    if (FILE *fp = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof(line), fp))
        {
            if (std::strncmp(line, "Umask:", 6) == 0)
            {
                std::fclose(fp);
                return (mode_t)std::strtoul(line + 6, nullptr, 8) & 0777;
            }
        }
        std::fclose(fp);
    }
    // umask can be read only by setting it, so for a moment files made by other threads get mask
    // 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void
randomName(char out[7])
{
    static const char theChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6];
    // GRND_NONBLOCK avoids a wait when the system has no random data ready yet. The fallback mixes
    // process id, time and a counter, so two names made in the same second differ in their seed. A
    // clash costs just another attempt, as open uses O_EXCL.
    if (::getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != (ssize_t)sizeof(bytes))
    {
        uint64_t mix = (uint64_t)::getpid() * 0x9E3779B97F4A7C15ull ^
                       (uint64_t)std::time(nullptr) ^
                       ((uint64_t)theNameCount.fetch_add(1) << 32);
        for (unsigned char &b : bytes)
        {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            b = (unsigned char)(mix >> 56);
        }
    }
    // Maps a byte to one of 62 characters: 200 % 62 is 14, which gives 'o'. The -1 leaves out the
    // terminating null.
    for (int i = 0; i < 6; ++i)
        out[i] = theChars[bytes[i] % (sizeof(theChars) - 1)];
    out[6] = '\0';
}

// "<dir>/.<stem>.<random><ext>" for target.
std::string
tempName(const std::string &target, const char *random)
{
    // The directory is kept, because rename works only within one file system. Target
    // "/tmp/scene.txt" with "aB3xYz" gives "/tmp/.scene.aB3xYz.txt".
    const size_t slash = target.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
    // Cuts from the front to keep the extension; the longest name is then 1 + 200 + 1 + 6 = 208
    // bytes.
    if (base.size() > theMaxBase)
        base.erase(0, base.size() - theMaxBase);
    const size_t dot = base.rfind('.');
    // A leading dot does not start an extension, so ".profile" is treated as a stem.
    const bool hasExt = dot != std::string::npos && dot > 0;
    std::string name = dir + "." + (hasExt ? base.substr(0, dot) : base) + "." + random;
    if (hasExt)
        name += base.substr(dot);
    return name;
}

bool
writeFd(int fd, const char *data, size_t len)
{
    while (len > 0)
    {
        const ssize_t n = ::write(fd, data, len);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Treated as an error, since retrying a write that makes no progress could loop forever.
        if (n == 0)
        {
            errno = EIO;
            return false;
        }
        data += n;
        len -= (size_t)n;
    }
    return true;
}

ssize_t
cookieWrite(void *cookie, const char *data, size_t len)
{
    UT_FileReplacer *out = static_cast<UT_FileReplacer *>(cookie);
    // Zero tells stdio the write failed.
    return out->write(data, len) ? (ssize_t)len : 0;
}

} // namespace

UT_FileReplacer::UT_FileReplacer()
    : myFile(nullptr), myStream(nullptr), myStreamBuf(nullptr), myFd(-1), myErrno(0), myMode(0), myNewMode(0666), myUid(0),
      myGid(0), myLiveSlot(-1), myInPlace(false), myHadTarget(false)
{
}

UT_FileReplacer::~UT_FileReplacer()
{
    abandon();
}

// Returns false in both cases so that callers can return its result directly. The text reads
// "target: what: reason", and an err of 0 is reported as EIO.
bool
UT_FileReplacer::setError(int err, const char *what)
{
    if (myErrno != 0)
        return false; // the first failure is the one reported
    myErrno = err != 0 ? err : EIO;
    myError = myTarget;
    myError += ": ";
    if (what)
    {
        myError += what;
        myError += ": ";
    }
    myError += std::strerror(myErrno);
    return false;
}

bool
UT_FileReplacer::open(const char *target, bool inPlace)
{
    // An unfinished earlier file is dropped first, so one object can serve several targets in
    // turn.
    abandon();
    myError.clear();
    myErrno = 0;
    myInPlace = false;
    myHadTarget = false;
    myTarget = target ? target : "";
    if (myTarget.empty())
    {
        myTarget = "(no file name)";
        return setError(EINVAL);
    }
    if (inPlace)
    {
        myInPlace = true;
        // The old contents are gone from here on, and abandon cannot bring them back.
        myFd = ::open(myTarget.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY,
                      (mode_t)myNewMode);
        if (myFd < 0)
            return setError(errno);
        myTemp = myTarget;
        return true;
    }

    struct stat st;
    if (::lstat(myTarget.c_str(), &st) == 0)
    {
        if (S_ISLNK(st.st_mode))
        {
            // Resolves the link so that the rename replaces the file it points to and leaves the
            // link in place. A dangling link is an error.
            char *real = ::realpath(myTarget.c_str(), nullptr);
            if (!real)
                return setError(errno, "a link to a file that cannot be reached");
            myTarget = real;
            ::free(real);
            if (::stat(myTarget.c_str(), &st) != 0)
                return setError(errno);
        }
        if (S_ISDIR(st.st_mode))
            return setError(EISDIR);
        myHadTarget = true;
        myMode = (unsigned)(st.st_mode & 07777);
        myUid = (unsigned)st.st_uid;
        myGid = (unsigned)st.st_gid;
        if (!S_ISREG(st.st_mode))
        {
            // A device or a pipe cannot be renamed over: write it in place.
            myInPlace = true;
            myFd = ::open(myTarget.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
            if (myFd < 0)
                return setError(errno);
            myTemp = myTarget;
            return true;
        }
    }
    else if (errno == ENOENT)
        myMode = myNewMode & ~(unsigned)currentUmask();
    else
        return setError(errno);

    // A stopping signal waits while the new file is made and listed, so
    // that the handler finds every file made.
    installCleanup();
    sigset_t stops, old;
    sigemptyset(&stops);
    for (int sig : theStopSignals)
        sigaddset(&stops, sig);
    ::pthread_sigmask(SIG_BLOCK, &stops, &old);
    // Repeats only when the name is already taken; any other error ends the loop at once.
    for (int attempt = 0; attempt < theNameTries; ++attempt)
    {
        char random[7];
        randomName(random);
        myTemp = tempName(myTarget, random);
        // Only the owner can read it until it is complete.
        myFd = ::open(myTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (myFd >= 0)
        {
            // With the table full or no memory the slot is -1 and the open still succeeds, but a
            // signal or exit will not remove the file.
            myLiveSlot = addLive(myTemp);
            ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int err = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    myTemp.clear();
    return setError(err, "cannot create a new file beside it");
}

// The FILE belongs to this object and closeAll closes it, so callers must not. It buffers, so
// bytes passed to write directly can land ahead of text still waiting here.
FILE *
UT_FileReplacer::getFile()
{
    if (myFd < 0)
        return nullptr;
    if (!myFile)
    {
        cookie_io_functions_t io;
        // With no read, seek or close function the stream can only write, and closing it leaves
        // myFd open for commit.
        std::memset(&io, 0, sizeof(io));
        io.write = cookieWrite;
        myFile = ::fopencookie(this, "wb", io);
        if (!myFile)
            setError(errno);
    }
    return myFile;
}

std::ostream *
UT_FileReplacer::getStream()
{
    if (myFd < 0)
        return nullptr;
    if (!myStream)
    {
        myStreamBuf = new ut_ReplacerStreamBuf(*this);
        myStream = new std::ostream(myStreamBuf);
    }
    return myStream;
}

bool
UT_FileReplacer::write(const void *data, size_t len)
{
    if (myFd < 0)
        return false;
    // After one failure nothing more is written, so later data cannot follow a gap.
    if (myErrno != 0)
        return false;
    if (!writeFd(myFd, static_cast<const char *>(data), len))
        return setError(errno);
    return true;
}

void
UT_FileReplacer::fail(int err)
{
    setError(err);
}

// Leaves myFd open, because commit still needs it for owner, mode and fsync. When the failure came
// from write, the real cause is already recorded and the setError calls here change nothing.
void
UT_FileReplacer::closeAll()
{
    // Buffered writes are pushed out and checked before the descriptor goes.
    if (myFile)
    {
        if (std::fflush(myFile) != 0 || std::ferror(myFile))
            setError(errno);
        if (std::fclose(myFile) != 0)
            setError(errno);
        myFile = nullptr;
    }
    if (myStream)
    {
        myStream->flush();
        if (!myStream->good())
            setError(EIO);
        // The stream goes before the buffer it points to.
        delete myStream;
        delete myStreamBuf;
        myStream = nullptr;
        myStreamBuf = nullptr;
    }
}

bool
UT_FileReplacer::commit()
{
    if (myFd < 0)
    {
        // A failed open has already recorded its own error; EBADF covers a commit with nothing
        // open.
        if (myErrno == 0)
            setError(EBADF);
        return false;
    }
    closeAll();
    if (myErrno == 0 && !myInPlace)
    {
        // The owner is set before the mode, because changing the owner can clear the set-user-ID
        // and set-group-ID bits.
        if (myHadTarget && ::fchown(myFd, (uid_t)myUid, (gid_t)myGid) != 0)
        {
            // Only root or the group's members may keep the owner: not an error.
        }
        if (::fchmod(myFd, (mode_t)myMode) != 0)
            setError(errno);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (myErrno == 0 && !myInPlace && ::fsync(myFd) != 0)
        setError(errno);
    // Checked because some file systems report a write error only at close.
    if (::close(myFd) != 0)
        setError(errno);
    myFd = -1;
    if (myErrno == 0 && !myInPlace && ::rename(myTemp.c_str(), myTarget.c_str()) != 0)
        setError(errno);
    if (myErrno != 0)
    {
        // The rename did not happen, so the target still has its old contents and just the new
        // file is removed.
        if (!myInPlace && !myTemp.empty())
            ::unlink(myTemp.c_str());
        dropLive(myLiveSlot);
        myTemp.clear();
        return false;
    }
    dropLive(myLiveSlot);
    if (!myInPlace)
    {
        // The rename itself reaches the disk with its directory.
        const size_t slash = myTarget.rfind('/');
        // The directory is "." for "a.txt", "/" for "/a.txt" and "/tmp" for "/tmp/a.txt". A
        // failure from here on is ignored, as the target is already replaced.
        const std::string dir = slash == std::string::npos
                                    ? std::string(".")
                                    : (slash == 0 ? std::string("/") : myTarget.substr(0, slash));
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0)
        {
            (void)::fsync(dfd);
            ::close(dfd);
        }
    }
    myTemp.clear();
    return true;
}

void
UT_FileReplacer::abandon()
{
    // Leaves the caller's errno alone.
    const int saved = errno;
    // closeAll flushes into a file about to be dropped, so its failures do not matter. Restoring
    // the earlier error lets the caller still read why a write or commit failed.
    const int err = myErrno;
    const std::string error = myError;
    closeAll();
    myErrno = err;
    myError = error;
    if (myFd >= 0)
    {
        ::close(myFd);
        myFd = -1;
        // A file written in place is the target itself, so it stays with whatever was written.
        if (!myInPlace && !myTemp.empty())
            ::unlink(myTemp.c_str());
    }
    dropLive(myLiveSlot);
    myTemp.clear();
    errno = saved;
}
