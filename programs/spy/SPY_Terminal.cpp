/*
 * Drives a character terminal through termcap or, after setupPlain(), with fixed ANSI sequences.
 * The drawing methods append to myBuffer and flush it through writeOut(), which writes to the
 * descriptor or, in collecting mode, to myCollected. For input, readKey() takes queued text first,
 * then lets SPY_KeyDecoder assemble a key from the bytes of readByte(), which also wakes on
 * signals. readKey() acts on those signals itself, through the owner and the redraw hook. One of
 * the two setup methods has to run before the cursor is moved, because the capability pointers
 * start out null.
 */
#include "SPY_Terminal.h"

#include "SPY_KeyDecoder.h"
#include "SPY_Signals.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termcap.h>
#include <unistd.h>

namespace
{

// tputs calls its output function with a character and no context pointer, so the terminal that is
// drawing is left here for outChar(). It is set just before each tputs call.
SPY_Terminal *theOutput = nullptr;

// Maps an attribute number to its SGR code, or to -1 for a number without one, such as 9 or 10.
// Code 0, from number 4, resets all attributes.
int
attributeCode(int n)
{
    switch (n)
    {
    case 1: return 2;
    case 2: return 30;
    case 3: return 33;
    case 4: return 0;
    case 5: return 32;
    case 6: return 34;
    case 7: return 35;
    case 8: return 36;
    case 11: return 41;
    case 12: return 40;
    case 13: return 42;
    case 14: return 43;
    case 15: return 44;
    case 16: return 45;
    case 17: return 46;
    case 18: return 47;
    default: return -1;
    }
}

// Length of a proper UTF-8 sequence at s (at most n bytes) that is not a
// C1 control; 0 when there is none.
int
utf8Length(const unsigned char *s, int n)
{
    // The lead byte fixes the length. C0 and C1 could only start overlong forms and F5 upwards
    // would exceed 10FFFF, so they fall through to 0.
    unsigned char c = s[0];
    int len;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF)
    {
        len = 2;
        cp = c & 0x1F;
    }
    else if (c >= 0xE0 && c <= 0xEF)
    {
        len = 3;
        cp = c & 0x0F;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        len = 4;
        cp = c & 0x07;
    }
    else
        return 0;
    if (len > n)
        return 0;
    for (int i = 1; i < len; i++)
    {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // C3 A9 gives (3 << 6) | 0x29 = 0xE9 and is accepted with length 2, while C2 85 gives 0x85, a
    // C1 control, and is refused. The length tests refuse overlong forms, the last range
    // surrogates.
    if (cp < 0xA0 || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

SPY_Terminal::SPY_Terminal()
    : myOwner(nullptr), myIn(0), myOut(1), myPlain(false), myCollect(false),
      myCm(nullptr), myCl(nullptr), mySo(nullptr), mySe(nullptr),
      myCe(nullptr), myHaveModes(false), myRawOn(false), myModeError(""),
      myLines(24), myColumns(80), myInPos(0), myInCount(0), myPendPos(0),
      myPendLen(0), myHook(nullptr), myHookData(nullptr), myColour(false),
      myWinTitle(false)
{
    myPending[0] = '\0';
    ::memset(&mySaved, 0, sizeof(mySaved));
    ::memset(&myRaw, 0, sizeof(myRaw));
}

SPY_Terminal::~SPY_Terminal()
{
    if (theOutput == this)
        theOutput = nullptr;
}

bool
SPY_Terminal::setup(int inFd, int outFd)
{
    myIn = inFd;
    myOut = outFd;
    myPlain = false;
    // Static because classic termcap libraries go on reading this buffer in later tgetstr and
    // tgetnum calls.
    static char entry[4096];
    const char *term = ::getenv("TERM");
    if (::tgetent(entry, term ? term : "dumb") <= 0)
        return false;
    char *area = myArea;
    myCm = ::tgetstr((char *)"cm", &area);
    if (!myCm)
        return false;
    myCl = ::tgetstr((char *)"cl", &area);
    mySo = ::tgetstr((char *)"so", &area);
    mySe = ::tgetstr((char *)"se", &area);
    myCe = ::tgetstr((char *)"ce", &area);
    for (int i = 0; i < SPY_KeyTable::SEQUENCE_ROWS; i++)
    {
        // tgetstr moves area forward over each string it stores in myArea. With more than 2048 -
        // 64 = 1984 bytes used, the remaining key rows are not loaded.
        if (area - myArea > (long)sizeof(myArea) - 64)
            break;
        const char *s = ::tgetstr((char *)myKeys.capability(i), &area);
        myKeys.setSequence(i, s);
    }
    int li = ::tgetnum((char *)"li");
    int co = ::tgetnum((char *)"co");
    myLines = li > 0 ? li : 24;
    myColumns = co > 0 ? co : 80;

    if (::tcgetattr(myIn, &mySaved) == 0)
    {
        myHaveModes = true;
        // Canonical mode is forced into the saved settings, so rawMode(false) gives line input
        // even when the program was started with it off.
        mySaved.c_lflag |= ICANON;
        myRaw = mySaved;
        // Without ICRNL the Enter key arrives as 13 instead of 10; without ONLCR a newline moves
        // down but does not return to column 0.
        myRaw.c_iflag &= ~(INLCR | ICRNL);
        myRaw.c_oflag &= ~ONLCR;
        myRaw.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL);
#ifdef XCASE
        myRaw.c_lflag &= ~XCASE;
#endif
        myRaw.c_lflag |= ISIG;
        myRaw.c_cc[VMIN] = 1;
        myRaw.c_cc[VTIME] = 0;
    }
    else
        myModeError = "Cannot get terminal characteristics";
    readSize();
    rawMode(true);
    colour(true, true);
    return true;
}

void
SPY_Terminal::setupPlain(int inFd, int outFd, int lines, int columns)
{
    myIn = inFd;
    myOut = outFd;
    myCollect = outFd < 0;
    myPlain = true;
    myLines = lines;
    myColumns = columns;
    // move() builds its own sequence on a plain terminal, so this string is never sent.
    myCm = "cm";
    myCl = "\033[H\033[J";
    mySo = "\033[7m";
    mySe = "\033[m";
    myCe = "\033[K";
    myKeys.setSequence(0, "\033[A");
    myKeys.setSequence(1, "\033[B");
    myKeys.setSequence(2, "\033[D");
    myKeys.setSequence(3, "\033[C");
}

void
SPY_Terminal::rawMode(bool on)
{
    // Pending output goes out under the old settings; TCSADRAIN below also waits until the driver
    // has sent it.
    flush();
    myRawOn = on;
    if (!myHaveModes)
        return;
    if (::tcsetattr(myIn, TCSADRAIN, on ? &myRaw : &mySaved) != 0)
        myModeError = "Cannot set terminal characteristics";
}

// Asks the driver through the output descriptor, then the input one, and keeps the present size
// when neither reports a nonzero size. A plain terminal keeps its fixed size.
bool
SPY_Terminal::readSize()
{
    if (myPlain)
        return false;
    struct winsize ws;
    int li = myLines, co = myColumns;
    if (::ioctl(myOut, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    {
        li = ws.ws_row;
        co = ws.ws_col;
    }
    else if (::ioctl(myIn, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
             ws.ws_col > 0)
    {
        li = ws.ws_row;
        co = ws.ws_col;
    }
    bool changed = li != myLines || co != myColumns;
    myLines = li;
    myColumns = co;
    return changed;
}

void
SPY_Terminal::setSize(int lines, int columns)
{
    myLines = lines;
    myColumns = columns;
}

int
SPY_Terminal::outChar(int c)
{
    if (theOutput)
        theOutput->myBuffer.push_back((char)c);
    return c;
}

void
SPY_Terminal::writeOut(const char *data, size_t n)
{
    if (myCollect)
    {
        myCollected.append(data, n);
        return;
    }
    // write may accept only part of the data, so the loop advances by what was taken. An
    // interrupted call is repeated; on another error the rest is dropped.
    while (n > 0)
    {
        ssize_t w = ::write(myOut, data, n);
        if (w < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        data += w;
        n -= (size_t)w;
    }
}

void
SPY_Terminal::flush()
{
    if (myBuffer.empty())
        return;
    writeOut(myBuffer.data(), myBuffer.size());
    myBuffer.clear();
}

std::string
SPY_Terminal::takeOutput()
{
    flush();
    std::string s;
    s.swap(myCollected);
    return s;
}

void
SPY_Terminal::putCapability(const char *cap, int lines)
{
    if (myPlain)
        myBuffer += cap;
    else
    {
        theOutput = this;
        ::tputs(cap, lines, outChar);
    }
}

void
SPY_Terminal::move(int column, int row)
{
    if (myPlain)
    {
        // ANSI counts from 1 and puts the row first: move(4, 2) sends ESC [3;5H.
        char buf[32];
        ::snprintf(buf, sizeof(buf), "\033[%d;%dH", row + 1, column + 1);
        myBuffer += buf;
    }
    else
    {
        theOutput = this;
        ::tputs(::tgoto(myCm, column, row), 1, outChar);
    }
    flush();
}

void
SPY_Terminal::clearScreen()
{
    if (myCl)
        putCapability(myCl, myLines);
    flush();
}

void
SPY_Terminal::clearEol()
{
    if (myCe && *myCe)
        putCapability(myCe, 1);
    flush();
}

void
SPY_Terminal::standout(bool on)
{
    const char *s = on ? mySo : mySe;
    if (s && *s)
        putCapability(s, 1);
    flush();
}

void
SPY_Terminal::setAttribute(int number)
{
    int code = -1;
    bool underline = false;
    // 21 to 28 are 1 to 8 with underline: 23 becomes 3, whose code is 33, and sends ESC [33m ESC
    // [4m. Underline comes second because code 0, for 24, would clear it.
    if (number >= 21 && number <= 28)
    {
        code = attributeCode(number - 20);
        underline = true;
    }
    else
        code = attributeCode(number);
    if (code < 0)
        return;
    char buf[32];
    ::snprintf(buf, sizeof(buf), underline ? "\033[%dm\033[4m" : "\033[%dm",
               code);
    myBuffer += buf;
    flush();
}

void
SPY_Terminal::put(const char *text)
{
    if (text)
        myBuffer += text;
    flush();
}

void
SPY_Terminal::put(const char *text, int count)
{
    if (text && count > 0)
        myBuffer.append(text, (size_t)count);
    flush();
}

void
SPY_Terminal::putChar(char c)
{
    myBuffer.push_back(c);
    flush();
}

void
SPY_Terminal::putSafe(const char *text, int maxBytes)
{
    if (!text)
        return;
    int n = (int)::strlen(text);
    // A negative maxBytes means the whole text. A limit that falls inside a multi-byte character
    // leaves utf8Length() too few bytes, so its kept bytes each come out as "?".
    if (maxBytes >= 0 && n > maxBytes)
        n = maxBytes;
    const unsigned char *s = (const unsigned char *)text;
    for (int i = 0; i < n;)
    {
        unsigned char c = s[i];
        if (c >= 32 && c < 127)
        {
            myBuffer.push_back((char)c);
            i++;
        }
        else if (c >= 0x80)
        {
            int len = utf8Length(s + i, n - i);
            if (len > 0)
            {
                myBuffer.append((const char *)s + i, (size_t)len);
                i += len;
            }
            else
            {
                myBuffer.push_back('?');
                i++;
            }
        }
        else
        {
            myBuffer.push_back('?');
            i++;
        }
    }
    flush();
}

void
SPY_Terminal::colour(bool request, bool quiet)
{
    const char *term = ::getenv("TERM");
    static const char *const ok[] = {"xterm", "xterm-color", "dtterm",
                                     "iris-ansi", "iris-ansi-net"};
    bool allowed = false;
    for (const char *t : ok)
        if (term && ::strcmp(term, t) == 0)
            allowed = true;
    if (allowed)
        myColour = request;
    else
    {
        myColour = false;
        if (request && !quiet && myOwner)
            myOwner->notice(
                "Color only if $TERM is 'xterm' 'iris-ansi' 'iris-ansi-net'");
    }
}

void
SPY_Terminal::windowTitle(const char *user, const char *host, const char *dir)
{
    if (!myWinTitle)
        return;
    std::string title = std::string(user ? user : "") + "@" +
                        (host ? host : "") + ": " + (dir ? dir : "");
    for (char &c : title)
        if ((unsigned char)c < 32 || c == 127)
            c = '?';
    // ESC ] 0 ; title BEL: 5 bytes around the title
    int room = myColumns - 1 - 5;
    // The limit is in bytes: 80 columns leave 80 - 1 - 5 = 74. With 6 columns or fewer the title
    // becomes empty but the sequence is still sent.
    if (room < 0)
        room = 0;
    if ((int)title.size() > room)
        title.resize((size_t)room);
    myBuffer += "\033]0;";
    // the title must not carry bytes that are not proper UTF-8
    flush();
    putSafe(title.c_str());
    myBuffer.push_back('\007');
    flush();
}

bool
SPY_Terminal::queueInput(const char *text)
{
    if (!text)
        return true;
    int n = (int)::strlen(text);
    if (n > PENDING_MAX)
    {
        if (myOwner)
            myOwner->notice("Too many chars in map command");
        return false;
    }
    // An empty text leaves input that is still queued untouched; a longer one replaces it, unread
    // part included. The copy takes the closing NUL, for which myPending has one byte more than
    // PENDING_MAX.
    if (n == 0)
        return true;
    ::memcpy(myPending, text, (size_t)n + 1);
    myPendLen = n;
    myPendPos = 0;
    return true;
}

SPY_Terminal::RedrawHook
SPY_Terminal::setRedrawHook(RedrawHook hook, void *data, void **oldData)
{
    RedrawHook old = myHook;
    if (oldData)
        *oldData = myHookData;
    myHook = hook;
    myHookData = data;
    return old;
}

int
SPY_Terminal::readByte(int timeoutMs)
{
    // Bytes left from an earlier read are used up before select is asked, since select knows
    // nothing of them.
    if (myInPos < myInCount)
        return myInput[myInPos++];
    for (;;)
    {
        // select overwrites its sets, so they are built again on each turn; the full timeout
        // starts again too.
        fd_set rd, ex;
        FD_ZERO(&rd);
        FD_ZERO(&ex);
        FD_SET(myIn, &rd);
        FD_SET(myIn, &ex);
        int wake = SPY_Signals::wakeFd();
        int top = myIn;
        if (wake >= 0)
        {
            FD_SET(wake, &rd);
            if (wake > top)
                top = wake;
        }
        struct timeval tv, *tvp = nullptr;
        if (timeoutMs >= 0)
        {
            // 1500 ms becomes 1 s and 500000 us. A negative timeout leaves tvp null and select
            // waits without limit.
            tv.tv_sec = timeoutMs / 1000;
            tv.tv_usec = (timeoutMs % 1000) * 1000;
            tvp = &tv;
        }
        int r = ::select(top + 1, &rd, nullptr, &ex, tvp);
        if (r < 0)
        {
            if (errno == EINTR)
            {
                if (SPY_Signals::peek())
                    return INTERRUPTED;
                continue;
            }
            return TIMEOUT;
        }
        if (r == 0)
            return TIMEOUT;
        // The wake descriptor is tested first, so a signal is reported ahead of input that is
        // ready; that input stays unread for a later call.
        if (wake >= 0 && FD_ISSET(wake, &rd))
            return INTERRUPTED;
        ssize_t n = ::read(myIn, myInput, INPUT_SIZE);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return TIMEOUT;
        myInCount = (int)n;
        myInPos = 1;
        return myInput[0];
    }
}

int
SPY_Terminal::readKey()
{
    for (;;)
    {
        // Queued text bypasses the decoder and is returned byte by byte, before any keyboard
        // input.
        if (myPendPos < myPendLen)
            return (signed char)myPending[myPendPos++];
        flush();
        int k = SPY_KeyDecoder::decode(*this, myKeys);
        if (k == SPY_KeyDecoder::INTERRUPTED)
        {
            int kinds = SPY_Signals::take();
            // These end the wait before any redraw is considered. QUIT passes clear as true,
            // TERMINATE alone as false.
            if (kinds & (SPY_Signals::QUIT | SPY_Signals::TERMINATE))
            {
                if (myOwner)
                    myOwner->quit((kinds & SPY_Signals::QUIT) != 0);
                return -1;
            }
            bool redraw = false;
            if (kinds & SPY_Signals::SUSPEND)
            {
                if (myOwner)
                    myOwner->suspend();
                redraw = true;
            }
            if (kinds & SPY_Signals::RESIZE)
            {
                if (myOwner)
                    myOwner->resize();
                redraw = true;
            }
            if (redraw)
            {
                // With a hook the caller's own screen is redrawn and the wait goes on within the
                // same call. Without one the owner redraws everything and -1 tells the caller that
                // no key came.
                if (myHook)
                {
                    myHook(myHookData);
                    continue;
                }
                if (myOwner)
                    myOwner->fullRedraw();
                return -1;
            }
            if (kinds & SPY_Signals::INTERRUPT)
                return -1;
            continue;
        }
        if (k == SPY_KeyDecoder::END)
        {
            if (myOwner)
                myOwner->quit(true);
            return -1;
        }
        // Delete and Backspace are reported as the same key, 8.
        if (k == 127)
            k = 8;
        return k;
    }
}
