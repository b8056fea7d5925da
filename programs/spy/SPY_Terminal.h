#ifndef SPY_TERMINAL_H
#define SPY_TERMINAL_H

#include "SPY_ByteSource.h"
#include "SPY_KeyTable.h"

#include <string>
#include <termios.h>

// The terminal: raw single-key input, termcap drawing primitives, display
// attributes, the window title and the key reader.  Output is buffered and
// flushed after every primitive.
class SPY_Terminal : public SPY_ByteSource
{
public:
    // What the key reader needs from the program around it.
    class Owner
    {
    public:
        virtual ~Owner() {}
        // SIGQUIT (clear set), SIGTERM, SIGHUP and end of input.
        virtual void quit(bool clear) = 0;
        // SIGTSTP: stop, and return once continued.
        virtual void suspend() = 0;
        // SIGWINCH: read the size again and redraw when it changed.
        virtual void resize() = 0;
        // Full redraw with a directory re-read.
        virtual void fullRedraw() = 0;
        // A notice shown with the press-any-key prompt.
        virtual void notice(const char *text) = 0;
    };
    typedef void (*RedrawHook)(void *data);

    enum { INPUT_SIZE = 256, PENDING_MAX = 511 };

    SPY_Terminal();
    ~SPY_Terminal() override;

    // Reads the capabilities of $TERM, the line settings and the size.
    // False when the terminal has no cursor addressing.
    bool setup(int inFd = 0, int outFd = 1);
    // A fixed ANSI terminal of the given size on the descriptors (tests).
    void setupPlain(int inFd, int outFd, int lines, int columns);
    void setOwner(Owner *owner) { myOwner = owner; }
    void setInputFd(int fd) { myIn = fd; }
    // Non-empty when reading or setting the line settings failed.
    const char *modeError() const { return myModeError; }

    void rawMode(bool on);
    void restoreMode() { rawMode(false); }

    int lines() const { return myLines; }
    int columns() const { return myColumns; }
    // Reads the size again; true when it changed.
    bool readSize();
    void setSize(int lines, int columns);

    // ---- output ----
    void move(int column, int row);
    void clearScreen();
    void clearEol();
    void standout(bool on);
    void setAttribute(int number);
    void put(const char *text);
    void put(const char *text, int count);
    void putChar(char c);
    // Writes at most maxBytes of text with control characters (and bytes
    // that are not proper UTF-8, or encode C1 controls) shown as "?".
    void putSafe(const char *text, int maxBytes = -1);
    void flush();
    // Everything written since the last take (only for setupPlain with
    // outFd -1: output is collected instead of written).
    std::string takeOutput();

    // ---- colour and title ----
    void colour(bool request, bool quiet);
    bool colourOn() const { return myColour; }
    void setColourFlag(bool on) { myColour = on; }
    void setWinTitle(bool on) { myWinTitle = on; }
    bool winTitle() const { return myWinTitle; }
    void windowTitle(const char *user, const char *host, const char *dir);

    // ---- input ----
    // The next key code; -1 when interrupted or after a redraw.
    int readKey();
    // False (and a notice) for texts over PENDING_MAX characters.
    bool queueInput(const char *text);
    bool hasPendingInput() const { return myPendPos < myPendLen; }
    RedrawHook setRedrawHook(RedrawHook hook, void *data, void **oldData);
    SPY_KeyTable &keyTable() { return myKeys; }

    int readByte(int timeoutMs) override;

private:
    static int outChar(int c);
    void writeOut(const char *data, size_t n);
    // Sends a capability string: as it stands on a plain terminal, else
    // padded for the lines it affects.
    void putCapability(const char *cap, int lines);

    SPY_KeyTable myKeys;
    Owner *myOwner;
    int myIn, myOut;
    bool myPlain;
    bool myCollect;
    std::string myBuffer;
    std::string myCollected;

    char myArea[2048];
    const char *myCm, *myCl, *mySo, *mySe, *myCe;

    struct termios mySaved, myRaw;
    bool myHaveModes;
    bool myRawOn;
    const char *myModeError;

    int myLines, myColumns;
    unsigned char myInput[INPUT_SIZE];
    int myInPos, myInCount;
    char myPending[PENDING_MAX + 1];
    int myPendPos, myPendLen;

    RedrawHook myHook;
    void *myHookData;
    bool myColour, myWinTitle;
};

#endif
