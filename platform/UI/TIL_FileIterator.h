#ifndef TIL_FILEITERATOR_H
#define TIL_FILEITERATOR_H

// The file names of a frame range with a step, from a name pattern whose
// frame marker ($F, ${F} or $F and a width, zero-filled) takes each frame;
// a pattern without a marker gives the same name each time.  It also asks
// before a file is overwritten and after a write failed; an answer "for
// all" is kept in the caller's answer for the rest of the run.  Without a
// screen the questions answer their defaults: cancel and abort.

#include <functional>
#include <string>
#include <vector>

class TIL_FileIterator
{
public:
    explicit TIL_FileIterator(const char *pattern);

    void init(int start, int end, int step);
    // The next name (null past the end); getFrame is its frame and
    // getNextFrame the one after it.
    const char *iterate();
    int getFrame() const { return myFrame; }
    long long getNextFrame() const { return myNext; }
    int getEndFrame() const { return myEnd; }
    int getStep() const { return myStep; }

    // The name of one frame.
    std::string nameOf(int frame) const;

    enum { NO_FILE = 0, OVERWRITE = 1, CANCEL = 2, SKIP = 3 };
    // Whether name may be written: NO_FILE when nothing is there, else the
    // answer (allAnswer 0 asks; OVERWRITE or SKIP answers for every file).
    int overwriteConfirm(const char *name, int &allAnswer, bool more);
    // After a failed write: true ends the run (allAnswer set: go on without
    // asking).
    bool errorAbort(const char *name, bool &allAnswer, bool more);
    // Writes each name left through write(name, frame), asking before an
    // overwrite and after a failed write; written and failed count the
    // files, failures names those not written, a line each.  starting (may
    // be null) is told each frame before its question.
    void writeEach(const std::function<bool(const char *, int)> &write,
                   const std::function<void(int)> &starting, int &written, int &failed,
                   std::string &failures);

    // The question asked (text, buttons, default): the button chosen.
    typedef std::function<int(const std::string &, const std::vector<std::string> &, int)> PromptFn;
    // Replaces the dialog (null: the dialog again).
    static void setPromptFunction(PromptFn fn);

private:
    int ask(const std::string &text, const std::vector<std::string> &buttons, int def);

    std::string myPattern;
    std::string myName;
    long long myNext;
    int myFrame;
    int myEnd;
    int myStep;
};

#endif
