#ifndef UT_STDIOHELPER_H
#define UT_STDIOHELPER_H

// Internal: the stdio device steps shared by the FILE-reading stream
// buffers.  Include from their .cpp files only.

#include "UT_IStreamBuf.h"

#include <cerrno>
#include <cstdio>

// The next byte of fp (0..255) left unread, or -1 at the end.
inline int
UTstdioPeek(FILE *fp)
{
    int c = ::fgetc(fp);
    if (c != EOF)
        ::ungetc(c, fp);
    return c == EOF ? -1 : c;
}

// Seeks fp, whence 0/1/2 from the start/current/end; an end-of-file flag
// without an error is cleared first.  A failure sets buf's error.
inline bool
UTstdioSeek(UT_IStreamBuf &buf, FILE *fp, int64 offset, int whence)
{
    if (!::ferror(fp) && ::feof(fp))
        ::clearerr(fp);
    int mode;
    if (whence == 0)
        mode = SEEK_SET;
    else if (whence == 1)
        mode = SEEK_CUR;
    else if (whence == 2)
        mode = SEEK_END;
    else
    {
        errno = EINVAL;
        buf.setError(nullptr);
        return false;
    }
    if (::fseeko(fp, (off_t)offset, mode) != 0)
    {
        buf.setError(nullptr);
        return false;
    }
    return true;
}

#endif
