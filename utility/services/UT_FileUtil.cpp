/*
 * Carries out file operations whose failures come back as results, with the larger ones built on
 * the smaller. Copies and line removals write through UT_FileReplacer, so a regular target is
 * replaced at commit, after the input has been read whole. Moving falls back on copying and then
 * removing, and the clean-up along the search path combines line removal, file removal and
 * askQuestion, which a derived class can override. The class keeps no state between calls.
 */
#include "UT_FileUtil.h"

#include "UT_ConvertCharset.h"
#include "UT_FileReplacer.h"
#include "UT_IFStream.h"
#include "UT_PathSearch.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_WorkBuffer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glibmm/error.h>
#include <libxml++/exceptions/exception.h>
#include <libxml++/parsers/textreader.h>

namespace
{

const int theChunkSize = 4096;

// Copies size bytes of in, chunk by chunk, to put(data, n) (false: stop).
// A source that ends early fails the copy.
template <typename PUT>
bool
copyChunks(FILE *in, int64 size, PUT put)
{
    char chunk[theChunkSize];
    // 10000 bytes go out as 4096, 4096 and 1808. The caller fixes the size beforehand, so bytes
    // added to the source meanwhile are not copied, and size 0 succeeds without calling put.
    while (size > 0)
    {
        const size_t want =
            size < theChunkSize ? (size_t)size : (size_t)theChunkSize;
        const size_t got = ::fread(chunk, 1, want, in);
        if (got == 0)
            return false;
        if (!put(chunk, got))
            return false;
        // Counting got rather than want keeps the total right after a short read.
        size -= (int64)got;
    }
    return true;
}

// Replaces the file at path with data (a symbolic link is written through).
// The original stays intact on any failure.
bool
replaceFileContents(const char *path, const char *data, size_t len)
{
    UT_FileReplacer out;
    return out.open(path) && out.write(data, len) && out.commit();
}

// The whole of a regular file.  The file is only ever read as a local
// file: no URLs, no standard input for "-".
bool
readRegularFile(const char *path, std::string &data)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // fstat looks at the descriptor already open, so the file checked is the file read even if the
    // name is replaced meanwhile. The size limit is tested before the string is sized to it.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              (uint64)st.st_size <= (uint64)UINT_MAX;
    if (ok)
    {
        data.resize((size_t)st.st_size);
        size_t done = 0;
        while (done < data.size())
        {
            const ssize_t n = ::read(fd, &data[done], data.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += (size_t)n;
        }
        // A file that shrank is read as far as it goes.
        data.resize(done);
    }
    ::close(fd);
    return ok;
}

// Sets or clears a lock over the whole file, waiting while another process holds a conflicting
// one. These locks belong to the process: closing any of its descriptors on the file drops them,
// and they do not keep its own threads apart.
bool
setWholeFileLock(int fd, short type)
{
    struct flock lock;
    ::memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0; // to the end, however far the file grows
    // A signal can interrupt the wait, which then starts again instead of reporting failure.
    while (::fcntl(fd, F_SETLKW, &lock) == -1)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// A directory of the general path, variables expanded.
void
expandedDirectory(const char *dir, UT_String &result)
{
    // A null directory is treated as an empty one.
    result.harden(dir ? dir : "");
    result.expandVariables();
}

} // namespace

UT_FileUtil::~UT_FileUtil()
{
}

void
UT_FileUtil::printMessage(const char *message, int severity)
{
    const char *label;
    switch (severity)
    {
    case 0: label = "Message: "; break;
    case 1: label = "Warning: "; break;
    case 2: label = "Error: "; break;
    case 3: label = "FATAL ERROR: "; break;
    default: label = "UNKNOWN: "; break;
    }
    std::cerr << "File " << label << '\n'
              << (message ? message : "") << '\n';
}

// With this base version OVERRIDE_ASK lets each change go ahead; an override returns 0 to have a
// candidate skipped.
int
UT_FileUtil::askQuestion(const char *)
{
    return 1;
}

int
UT_FileUtil::copyFile(const char *src, const char *dst)
{
    if (!src || !dst)
        return -1;
    struct stat st;
    if (::stat(src, &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    // Opening a file onto itself for writing would empty it first.
    struct stat dst_st;
    // stat follows links, so comparing device and inode also catches a symbolic link or a second
    // hard link to src under another name.
    if (::stat(dst, &dst_st) == 0 && dst_st.st_dev == st.st_dev &&
        dst_st.st_ino == st.st_ino)
        return -1;

    FILE *in = ::fopen(src, "rb");
    if (!in)
        return -1;
    // The destination is replaced only by a whole copy.
    UT_FileReplacer out;
    bool ok = out.open(dst) &&
              copyChunks(in, (int64)st.st_size,
                         [&out](const char *data, size_t n) { return out.write(data, n); });
    ::fclose(in);
    if (!ok)
    {
        out.abandon();
        return -1;
    }
    return out.commit() ? 0 : -1;
}

int
UT_FileUtil::copyFileToStream(const char *path, std::ostream &os)
{
    if (!path)
        return -1;
    struct stat st;
    if (::stat(path, &st) != 0)
        return -1;
    // An empty file succeeds without being opened, so its readability is not tested.
    if (st.st_size == 0)
        return 0;
    FILE *in = ::fopen(path, "rb");
    if (!in)
        return -1;
    // os is not flushed here, so an error that appears on flushing is left for the caller to
    // notice.
    const bool ok = copyChunks(in, (int64)st.st_size,
                               [&os](const char *data, size_t n) {
                                   os.write(data, (std::streamsize)n);
                                   return !os.bad() && !os.fail();
                               });
    ::fclose(in);
    return ok ? 0 : -1;
}

int
UT_FileUtil::moveFile(const char *src, const char *dst)
{
    if (!src || !dst)
        return -1;
    if (::rename(src, dst) == 0)
        return 0;
    // rename cannot cross file systems, hence the copy. The source goes after the copy is
    // committed; if removing it then fails, the result is -1 and both files exist.
    if (copyFile(src, dst) != 0)
        return -1;
    return removeFile(src);
}

int
UT_FileUtil::removeFile(const char *path)
{
    // remove also deletes an empty directory, so a caller that means files must check first, as
    // removeOverridingFiles does.
    return path ? ::remove(path) : -1;
}

void
UT_FileUtil::stripTrailingComponents(char *path, int count)
{
    if (!path)
        return;
    for (; count > 0; --count)
    {
        // "a/b/c" with count 2 becomes "a/b" and then "a". A trailing separator uses up one count:
        // "a/b/" becomes "a/b".
        int i = (int)::strlen(path) - 1;
        while (i > 0 && path[i] != '/' && path[i] != '\\')
            --i;
        // No separator is left, or just one at the very start, so the whole path is emptied:
        // "/usr" becomes "", not "/". An empty path ends here too, with i at -1.
        if (i <= 0)
        {
            path[0] = '\0';
            return;
        }
        path[i] = '\0';
    }
}

int
UT_FileUtil::removeLinesFromFile(const char *path, const char *prefix,
                                 bool countOnly)
{
    // A missing prefix matches nothing (an empty one matches every line).
    if (!path || !prefix)
        return 0;
    struct stat st;
    if (::stat(path, &st) != 0)
        return 0;
    UT_IFStream is;
    if (!is.open(path, UT_ISTREAM_BINARY))
        return 0;

    const int plen = (int)::strlen(prefix);
    UT_WorkBuffer line;
    UT_WorkBuffer kept;
    int count = 0;
    while (is.getLine(line, '\n'))
    {
        // The length test comes first so that memcmp does not read beyond a line shorter than the
        // prefix.
        if (line.length() >= plen &&
            ::memcmp(line.buffer(), prefix, (size_t)plen) == 0)
        {
            count++;
        }
        else if (!countOnly)
        {
            kept.append(line.buffer(), line.length());
            kept.append('\n');
        }
    }
    // When nothing matched, the file is not rewritten at all.
    if (count == 0 || countOnly)
        return count;

    // Rewrite only from a complete read: a read error must not cut the file.
    if (is.tellg() != (int64)st.st_size)
        return -1;
    is.close();
    if (!replaceFileContents(path, kept.buffer(), (size_t)kept.length()))
        return -1;
    return count;
}

// Finds dir's position on the general path, then handles the same subdir/file in the directories
// ahead of it. The result 0 says that dir was found there, not that any file was changed.
int
UT_FileUtil::removeOverridingFiles(const char *dir, const char *subdir,
                                   const char *file, const char *label,
                                   int flags, const char *linePrefix)
{
    UT_String target;
    expandedDirectory(dir, target);
    UT_String absTarget;
    if (!UT_PathSearch::resolveAbsolutePath(target.buffer(), absTarget))
        return -1;

    const UT_PathSearch *search = UT_PathSearch::getInstance(UT_CORVANE_PATH);
    if (!search)
        return -1;
    const UT_StringArray &dirs = search->getDirectories();
    const int ndirs = dirs.entries();
    int match = -1;
    UT_String expanded;
    UT_String absolute;
    for (int i = 0; i < ndirs && match < 0; ++i)
    {
        // Both sides are expanded and made absolute before comparing, so different spellings of
        // one directory can match. The first match ends the search.
        expandedDirectory(dirs(i).buffer(), expanded);
        if (UT_PathSearch::resolveAbsolutePath(expanded.buffer(), absolute) &&
            absolute == absTarget)
            match = i;
    }
    if (match < 0)
        return -1;

    // With dir at index 2, entries 0 and 1 are handled, and entry 2 as well with
    // OVERRIDE_INCLUDE_SELF. At index 0 without that flag last is -1 and the loop does not run.
    const int last = (flags & OVERRIDE_INCLUDE_SELF) ? match : match - 1;
    const char *what = label ? label : "";
    UT_WorkBuffer candidate;
    UT_WorkBuffer question;
    for (int i = 0; i <= last; ++i)
    {
        expandedDirectory(dirs(i).buffer(), expanded);
        candidate.strcpy(expanded.buffer());
        candidate.append('/');
        if (subdir && *subdir)
        {
            candidate.append(subdir);
            candidate.append('/');
        }
        candidate.append(file ? file : "");
        // cand points into candidate, so candidate must not change until this pass is done.
        const char *cand = candidate.buffer();

        // Only files are cleaned up, never a directory of the same name.
        struct stat st;
        if (::stat(cand, &st) != 0 || S_ISDIR(st.st_mode))
            continue;

        if (flags & OVERRIDE_ASK)
        {
            if (linePrefix)
            {
                // The counting pass changes nothing; it avoids a question about a file that has no
                // such line.
                if (removeLinesFromFile(cand, linePrefix, true) <= 0)
                    continue;
                question.sprintf("Your new %s is overridden by a line in %s\n"
                                 "Remove the line from %s?\n",
                                 what, cand, cand);
            }
            else
            {
                question.sprintf("Your new %s is overridden by %s\n"
                                 "Delete %s?\n",
                                 what, cand, cand);
            }
            if (!askQuestion(question.buffer()))
                continue;
        }

        // Owner write permission only, lent for the change.  The mode is
        // put back on the file as it was (through a descriptor, so that a
        // hard link elsewhere keeps its mode) and on a rewritten one.
        const mode_t mode = st.st_mode & 07777;
        int fd = -1;
        bool lent = false;
        // A file of mode 0444 is lent 0644 and put back to 0444 afterwards.
        if (!(mode & S_IWUSR))
        {
            // Opened before the change, because the descriptor still reaches the old file once its
            // name is deleted or taken by a new file. If the owner may not read it, the mode is
            // changed by name instead.
            fd = ::open(cand, O_RDONLY | O_CLOEXEC);
            lent = (fd >= 0) ? ::fchmod(fd, mode | S_IWUSR) == 0
                             : ::chmod(cand, mode | S_IWUSR) == 0;
        }
        bool removed = false;
        if (linePrefix)
            removeLinesFromFile(cand, linePrefix, false);
        else
            removed = removeFile(cand) == 0;
        if (lent)
        {
            if (fd >= 0)
                ::fchmod(fd, mode);
            // After a rewrite the name leads to a new file that took over the lent mode, which
            // fchmod on the old descriptor does not reach. After a deletion there is no name left
            // to change.
            if (!removed)
                ::chmod(cand, mode);
        }
        if (fd >= 0)
            ::close(fd);
    }
    return 0;
}

bool
UT_FileUtil::getXMLElementText(const char *path, const char *element,
                               UT_String &result)
{
    // Cleared first, so that the early returns leave an empty result.
    result.harden("");
    if (!path)
        return false;

    // Element names arrive in UTF-8: compare there (Latin-1 always converts).
    UT_String wanted;
    if (!UTconvertToUTF8(element, wanted, "ISO-8859-1") || !wanted.isstring())
        return false;

    // Declared outside the try block so that the bytes outlive the reader working on them.
    std::string data;
    if (!readRegularFile(path, data))
        return false;

    bool found = false;
    try
    {
        xmlpp::TextReader reader((const unsigned char *)data.data(),
                                 (xmlpp::TextReader::size_type)data.size());
        // Reading goes on to the end of the document even after a match, so a parse error further
        // down still makes the call fail.
        while (reader.read())
        {
            const xmlpp::TextReader::xmlNodeType type = reader.get_node_type();
            if (type == xmlpp::TextReader::None)
            {
                found = false;
                break;
            }
            if (type != xmlpp::TextReader::Element ||
                reader.get_name().raw() != wanted.buffer())
                continue;
            // The last match wins; one whose text has no Latin-1 form
            // counts as not found.
            const Glib::ustring text = reader.read_string();
            UT_String converted;
            // Each match overwrites found: if the last one cannot be converted, an earlier good
            // one is dropped as well.
            found = UTconvertFromUTF8(text.c_str(), converted, "ISO-8859-1");
            result.harden(found ? converted.buffer() : "");
        }
    }
    catch (const xmlpp::exception &)
    {
        found = false;
    }
    catch (const Glib::Error &)
    {
        found = false;
    }
    catch (const std::exception &)
    {
        found = false;
    }
    catch (...)
    {
        found = false;
    }
    // An exception may come after an earlier match has filled result, so it is cleared again.
    if (!found)
        result.harden("");
    return found;
}

// A write lock needs a descriptor open for writing; otherwise fcntl fails and this returns false.
bool
UT_FileUtil::lockFile(int fd)
{
    return setWholeFileLock(fd, F_WRLCK);
}

bool
UT_FileUtil::unlockFile(int fd)
{
    return setWholeFileLock(fd, F_UNLCK);
}
