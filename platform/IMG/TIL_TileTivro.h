#ifndef TIL_TILETIVRO_H
#define TIL_TILETIVRO_H

// Where a listening viewer keeps its lock file: one per mode,
// "tivro-render.lock" and "tivro-flipbook.lock", in a directory of the
// user's own: "$XDG_RUNTIME_DIR/corvane/" when that variable is set, else
// "corvane-<uid>/" under the system temporary directory ($TMPDIR when set,
// else /tmp).  The directory is made with mode 0700 when missing; one that
// is not a directory, that another user owns or that the group or others
// can write is refused.

class UT_WorkBuffer;

class TIL_TileTivro
{
public:
    // The path of the lock file of the mode (flipbook true: flipbook
    // listening).  False, with the reason in path, when the directory is
    // refused or cannot be made.
    static bool getLockFile(UT_WorkBuffer &path, bool flipbook);
    // The directory alone (made and checked as above).
    static bool getLockDirectory(UT_WorkBuffer &dir);
};

#endif
