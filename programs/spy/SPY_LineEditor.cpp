/*
 * Edits one line on the terminal in the manner of vi, with an insert mode, a command mode, recall
 * from a history list and completion of file names. readLine sets up the prompt and runs
 * insertMode, which calls commandMode on Esc; both return ACCEPT, CANCEL or INSERT to say how to
 * go on. The text lives in the caller's SPY_EditLine, reached through myActive, while prompt, list
 * and completion state belong to the editor. readLine can be entered again from within itself, so
 * it saves the outer prompt's state and puts it back.
 */
#include "SPY_LineEditor.h"

#include "SPY_App.h"
#include "SPY_Glob.h"

#include <UT_String.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{

// Phases of completion: FRESH reads the directory anew, PREFIX has put in the common start of
// several matches, CYCLING offers the matches one after another.
enum { FRESH = 0, CYCLING = 1, PREFIX = 2 };

int
charClass(char c, bool big)
{
    // Class 0 is blank, 1 word characters and 2 punctuation; big joins the last two, so "a.b" is
    // one word for W and three for w. The casts are needed because the ctype functions take no
    // negative char.
    if (std::isspace((unsigned char)c))
        return 0;
    if (big)
        return 1;
    if (std::isalnum((unsigned char)c) || c == '_')
        return 1;
    return 2;
}

} // namespace

SPY_LineEditor::SPY_LineEditor(SPY_App &app)
    : myApp(app), myActive(nullptr), myDepth(0), myPromptLen(0),
      myHasDefault(false), myListLines(0), myList(-1), myLines(0),
      myFindChar(-1), myFindDir(1), myCyclePos(0), myPhase(FRESH)
{
}

bool
SPY_LineEditor::hasList() const
{
    return myList >= 0;
}

bool
SPY_LineEditor::listEmpty() const
{
    return myList < 0 || myApp.myHistory.used(myList) == 0;
}

// Registered with the terminal, with the editor as data. The last line is looked up again because
// the size may have changed, and the prompt row is drawn last, over whatever was repainted.
void
SPY_LineEditor::redrawHook(void *data)
{
    SPY_LineEditor *ed = (SPY_LineEditor *)data;
    if (!ed->myActive)
        return;
    if (ed->myListLines > 0)
        ed->drawList();
    else
    {
        ed->myActive->row = ed->myApp.myTerm.lines() - 1;
        ed->myApp.myScreen.redraw(SPY_Screen::MODE_REPAINT);
    }
    ed->drawRow();
}

const char *
SPY_LineEditor::recalledText(SPY_EditLine &buf) const
{
    if (buf.recalled && !buf.backup.empty())
        return buf.backup.c_str();
    return nullptr;
}

// Begins the line afresh, both on entry and after ^U. The newest history entry becomes the backup,
// so U in command mode can bring it in even before any recall.
void
SPY_LineEditor::startLine()
{
    SPY_EditLine &b = *myActive;
    if (myHasDefault)
        myShown = myPrompt + " (" + myDefault + ") ";
    else
        myShown = myPrompt;
    b.row = myApp.myTerm.lines() - 1;
    b.cursor = 0;
    b.text.clear();
    const char *newest = myList >= 0 ? myApp.myHistory.text(myList, 0) : nullptr;
    b.backup = newest ? newest : "";
    b.recalled = false;
    drawRow();
}

// The result points into buf.text or is def itself, so buf must outlive its use; null means
// cancelled. An accepted empty line yields def when there is one.
const char *
SPY_LineEditor::readLine(const char *prompt, const char *def, int list,
                         SPY_EditLine &buf, bool restoreCursor)
{
    // the interrupted prompt's state
    SPY_EditLine *outer = myActive;
    std::string oPrompt = myPrompt, oDefault = myDefault, oShown = myShown;
    bool oHasDefault = myHasDefault;
    int oPromptLen = myPromptLen, oList = myList;

    myActive = &buf;
    buf.pattern.clear();
    buf.count = 0;
    buf.backup.clear();
    myLines = myApp.myTerm.lines();
    void *oldData = nullptr;
    SPY_Terminal::RedrawHook oldHook =
        myApp.myTerm.setRedrawHook(redrawHook, this, &oldData);
    // Only the outermost prompt resets the list display. A nested one, such as the "/" prompt of
    // historyMove, leaves myListLines alone, so the list still counts as shown, and starts from
    // the outer line's list position.
    if (myDepth == 0)
    {
        myListLines = 0;
        buf.histIndex = -1;
        buf.listTop = -1;
        myList = list;
    }
    else if (outer)
    {
        buf.histIndex = outer->histIndex;
        buf.listTop = outer->listTop;
        myList = list;
    }
    myDepth++;
    myPrompt = prompt ? prompt : "";
    myHasDefault = def != nullptr;
    myDefault = def ? def : "";
    startLine();

    int r;
    for (;;)
    {
        // INSERT comes back only for ^U; the same code from commandMode is consumed inside
        // insertMode.
        r = insertMode();
        if (r == INSERT) // ^U
        {
            startLine();
            continue;
        }
        break;
    }

    myDepth--;
    myApp.myTerm.setRedrawHook(oldHook, oldData, nullptr);
    bool listShown = myListLines > 0;
    myActive = outer;
    myPrompt = oPrompt;
    myDefault = oDefault;
    myShown = oShown;
    myHasDefault = oHasDefault;
    myPromptLen = oPromptLen;
    myList = oList;
    if (myDepth == 0)
        myList = -1;

    const char *result = nullptr;
    if (r == ACCEPT)
        result = (buf.text.empty() && def) ? def : buf.text.c_str();
    if (listShown)
    {
        if (myDepth > 0 && myActive)
        {
            myApp.myScreen.clearBottom();
            drawRow();
        }
        else
        {
            myListLines = 0;
            // After a non-empty answer the repaint is only left pending; otherwise the screen is
            // redrawn at once to remove the list.
            if (result && *result)
                myApp.myScreen.setPending(SPY_Screen::REPAINT);
            else
                myApp.myScreen.redraw(SPY_Screen::MODE_REPAINT);
        }
        return result;
    }
    if (myDepth > 0 && myActive)
    {
        drawRow();
        return result;
    }
    myApp.myScreen.clearBottom();
    if (restoreCursor || !result)
        myApp.myScreen.cursorBack();
    return result;
}

void
SPY_LineEditor::drawRow()
{
    if (!myActive)
        return;
    SPY_Terminal &t = myApp.myTerm;
    SPY_EditLine &b = *myActive;
    int cols = t.columns();
    t.move(0, b.row);
    t.clearEol();
    int len = (int)myShown.size();
    // Cuts the middle out of a long prompt so that six columns remain after it. With 80 columns
    // and 100 characters, 32 are cut, and 34 + 6 + 34 give 74. winWidth is then 4, as two more
    // columns stay reserved.
    if (len > cols - 6 && cols > 6)
    {
        int excess = len - (cols - 6);
        int cut = excess + 6;
        int half = (len - cut) / 2;
        std::string s = myShown.substr(0, (size_t)half) + " .... " +
                        myShown.substr((size_t)(cut + half));
        t.putSafe(s.c_str());
        myPromptLen = cols - 6;
    }
    else
    {
        t.putSafe(myShown.c_str());
        myPromptLen = len;
    }
    b.winWidth = std::max(cols - myPromptLen - 2, 0);
    b.winStart = 0;
    b.winEnd = b.winWidth;
    drawText();
}

void
SPY_LineEditor::drawText()
{
    SPY_Terminal &t = myApp.myTerm;
    SPY_EditLine &b = *myActive;
    int width = b.winWidth;
    // Scrolls with a margin of two: with width 20, a cursor at 20 makes the window start at 2 and
    // end before 22. Moving left past the start shows up to two characters before the cursor.
    if (b.cursor >= b.winEnd)
    {
        b.winEnd = b.cursor + 2;
        b.winStart = std::max(b.winEnd - width, 0);
    }
    if (b.cursor < b.winStart)
    {
        b.winStart = std::max(b.cursor - 2, 0);
        b.winEnd = b.winStart + width;
    }
    t.move(myPromptLen, b.row);
    t.clearEol();
    int n = (int)b.text.size();
    if (b.winStart < n)
        t.putSafe(b.text.c_str() + b.winStart, width);
    if (n > b.winStart + width)
        t.putChar('<');
    t.move(myPromptLen + b.cursor - b.winStart, b.row);
}

void
SPY_LineEditor::insertChar(char c)
{
    SPY_EditLine &b = *myActive;
    if ((int)b.text.size() >= SPY_EditLine::MAX_TEXT)
        return;
    b.text.insert(b.text.begin() + b.cursor, c);
    b.cursor++;
}

// Leaves the cursor alone, so each caller places it. A start outside the text does nothing, and n
// is cut to what is left.
void
SPY_LineEditor::eraseAt(int pos, int n)
{
    SPY_EditLine &b = *myActive;
    int len = (int)b.text.size();
    if (pos < 0 || pos >= len || n <= 0)
        return;
    n = std::min(n, len - pos);
    b.text.erase((size_t)pos, (size_t)n);
}

void
SPY_LineEditor::deleteWordBack()
{
    SPY_EditLine &b = *myActive;
    int len = (int)b.text.size();
    if (len == 0)
        return;
    // Blanks under or before the cursor are passed first, then the word. On "ls foo bar" with the
    // cursor at the end, p stops at the blank at 6 and cut is 7, leaving "ls foo ". The line ends
    // there, text right of the cursor included.
    int p = std::min(b.cursor, len - 1);
    while (p > 0 && b.text[(size_t)p] == ' ')
        p--;
    while (p > 0 && b.text[(size_t)p] != ' ')
        p--;
    int cut = b.text[(size_t)p] == ' ' ? p + 1 : 0;
    b.text.resize((size_t)cut);
    b.cursor = cut;
}

int
SPY_LineEditor::insertMode()
{
    SPY_Terminal &t = myApp.myTerm;
    SPY_EditLine &b = *myActive;
    for (;;)
    {
        int k = t.readKey();
        int redrawKey = myApp.myCommands.redrawKey();
        if (k == 10 || k == 13)
            return ACCEPT;
        if (k == -1)
            return CANCEL;
        if (k == 8)
        {
            // Backspace in the first column gives up the prompt, even when text follows.
            if (b.cursor == 0)
                return CANCEL;
            b.cursor--;
            eraseAt(b.cursor, 1);
            drawText();
        }
        else if (k == 4)
        {
            listCompletions();
            drawRow();
        }
        else if (k == 9)
        {
            complete();
            drawText();
        }
        else if (k == 27 || k == SPY_KEY_UP)
        {
            if (listEmpty())
            {
                myApp.myShell.beep();
                continue;
            }
            // The default in parentheses leaves the prompt here, but readLine still returns it for
            // an empty line. With the list shown, myShown is an entry number and has to stay.
            if (myHasDefault && myListLines == 0)
            {
                myShown = myPrompt;
                drawRow();
            }
            int r = commandMode();
            if (r != INSERT)
                return r;
            drawText();
        }
        else if (k == '?' && hasList())
        {
            // "?" opens the list only on an empty line; after other text it is an ordinary
            // character, and with an empty history it just beeps.
            if (listEmpty())
                myApp.myShell.beep();
            else if (b.cursor == 0 && b.text.empty() && myListLines == 0)
            {
                int r = listDisplay();
                if (r != INSERT)
                    return r;
                drawText();
            }
            else
            {
                insertChar('?');
                drawText();
            }
        }
        else if (k == 21)
            return INSERT;
        else if (k == 23)
        {
            deleteWordBack();
            drawText();
        }
        else if (k == 18)
            drawRow();
        else if (k == redrawKey)
        {
            // Tested after the fixed keys and before the printable ones, so a binding to Tab has
            // no effect here, while one to a letter redraws instead of typing it.
            if (myListLines > 0)
                drawList();
            else
                myApp.myScreen.redraw(SPY_Screen::MODE_REPAINT);
            drawRow();
        }
        else if (k >= 32 && k <= 127)
        {
            insertChar((char)k);
            drawText();
        }
    }
}

// ---- command mode ---------------------------------------------------------

int
SPY_LineEditor::wordForward(int pos, bool big, bool change) const
{
    const std::string &t = myActive->text;
    int len = (int)t.size();
    if (pos >= len)
        return len;
    // For change the blanks after the word stay, so cw keeps the gap: on "foo bar" from 0, w gives
    // 4 and the change form 3. Started on a blank, both skip the blanks.
    int c = charClass(t[(size_t)pos], big);
    if (c != 0)
        while (pos < len && charClass(t[(size_t)pos], big) == c)
            pos++;
    if (!change || c == 0)
        while (pos < len && charClass(t[(size_t)pos], big) == 0)
            pos++;
    return pos;
}

int
SPY_LineEditor::wordBack(int pos, bool big) const
{
    const std::string &t = myActive->text;
    if (pos <= 0)
        return 0;
    // Steps off the current character first, so from the start of a word it reaches the one
    // before: "foo bar" from 4 gives 0.
    pos--;
    while (pos > 0 && charClass(t[(size_t)pos], big) == 0)
        pos--;
    int c = charClass(t[(size_t)pos], big);
    while (pos > 0 && charClass(t[(size_t)pos - 1], big) == c)
        pos--;
    return pos;
}

int
SPY_LineEditor::wordEnd(int pos, bool big) const
{
    const std::string &t = myActive->text;
    int len = (int)t.size();
    if (pos >= len - 1)
        return std::max(len - 1, 0);
    // Stepping first lets a repeated e go on: in "foo bar" 0 gives 2, and 2 gives 6. The stops at
    // len - 1 keep the result on a character.
    pos++;
    while (pos < len - 1 && charClass(t[(size_t)pos], big) == 0)
        pos++;
    int c = charClass(t[(size_t)pos], big);
    while (pos < len - 1 && charClass(t[(size_t)pos + 1], big) == c)
        pos++;
    return pos;
}

int
SPY_LineEditor::findChar(int pos, int c, int dir, int count) const
{
    const std::string &t = myActive->text;
    int len = (int)t.size();
    int p = pos;
    for (int i = 0; i < count; i++)
    {
        // Starts beside p, so the character under the cursor does not count. Fewer than count hits
        // give -1, not the last one found.
        int q = p + dir;
        while (q >= 0 && q < len && t[(size_t)q] != (char)c)
            q += dir;
        if (q < 0 || q >= len)
            return -1;
        p = q;
    }
    return p;
}

int
SPY_LineEditor::bracketTarget(int pos, int *first) const
{
    const std::string &t = myActive->text;
    int len = (int)t.size();
    int p = pos;
    // The bracket need not be under the cursor: the first one at or right of pos is used. *first
    // is left unset when there is none, so callers test the result before using it.
    while (p < len && !::strchr("()[]{}", t[(size_t)p]))
        p++;
    if (p >= len)
        return -1;
    *first = p;
    char c = t[(size_t)p];
    const char *open = "([{", *close = ")]}";
    const char *o = ::strchr(open, c);
    if (o)
    {
        char want = close[o - open];
        for (int q = p + 1; q < len; q++)
            if (t[(size_t)q] == want)
                return q;
        return -1;
    }
    char want = open[::strchr(close, c) - close];
    for (int q = p - 1; q >= 0; q--)
        if (t[(size_t)q] == want)
            return q;
    return -1;
}

// The other end of a "d" or "c" motion: the text from min(from, target)
// to max(...) exclusive is removed.  ok false: nothing to do.
int
SPY_LineEditor::motionTarget(int key, int from, bool change, int count,
                             bool &ok)
{
    SPY_Terminal &t = myApp.myTerm;
    const std::string &text = myActive->text;
    int len = (int)text.size();
    ok = true;
    // the count-th c along dir: the motion takes it in going right
    auto findTarget = [&](int c, int dir) {
        int q = findChar(from, c, dir, count);
        if (q < 0)
        {
            ok = false;
            return from;
        }
        return dir > 0 ? q + 1 : q;
    };
    switch (key)
    {
    case 8: return from > 0 ? from - 1 : (ok = false, from);
    case ' ': return std::min(from + count, len);
    case '$':
    case SPY_KEY_END: return len;
    case '%':
    {
        int first;
        int q = bracketTarget(from, &first);
        if (q < 0)
        {
            ok = false;
            return from;
        }
        // from the first bracket up to, not including, its partner
        myActive->cursor = std::min(first, q);
        return std::max(first, q);
    }
    case ';':
    case ',':
    {
        if (myFindChar < 0)
        {
            ok = false;
            return from;
        }
        return findTarget(myFindChar, key == ';' ? myFindDir : -myFindDir);
    }
    case 'f':
    case 'F':
    {
        int c = t.readKey();
        if (c == 27 || c == -1)
        {
            ok = false;
            return from;
        }
        myFindChar = c;
        myFindDir = key == 'f' ? 1 : -1;
        return findTarget(c, myFindDir);
    }
    case 'b':
    case 'B':
    {
        int p = from;
        for (int i = 0; i < count; i++)
            p = wordBack(p, key == 'B');
        return p;
    }
    case 'e':
    case 'E':
    {
        // From the last character on, the target is the end of the line. Otherwise e returns one
        // past the word end, because the target is exclusive.
        if (from >= len - 1)
            return len;
        int p = from;
        for (int i = 0; i < count; i++)
            p = wordEnd(p, key == 'E');
        return p + 1;
    }
    case 'w':
    case 'W':
    {
        if (from >= len - 1)
            return len;
        int p = from;
        for (int i = 0; i < count; i++)
            p = wordForward(p, key == 'W', change);
        return p;
    }
    default: ok = false; return from;
    }
}

int
SPY_LineEditor::editCommand(int k, int count, bool &once)
{
    SPY_Terminal &t = myApp.myTerm;
    SPY_EditLine &b = *myActive;
    int len = (int)b.text.size();
    // once tells commandMode that the count is already used up or makes no difference, so the key
    // is not run again; other keys are simply repeated count times.
    once = false;
    switch (k)
    {
    case 8:
    case 'h':
    case SPY_KEY_LEFT:
        // Going left from the first column cancels the prompt. A count can do so too: 5h with the
        // cursor at 2 moves twice and cancels on the third step.
        if (b.cursor == 0)
            return CANCEL;
        b.cursor--;
        return STAY;
    case ' ':
    case 'l':
    case SPY_KEY_RIGHT:
        if (b.cursor < len - 1)
            b.cursor++;
        return STAY;
    case '$':
    case SPY_KEY_END: once = true; b.cursor = len; return STAY;
    case '0':
    case SPY_KEY_HOME: once = true; b.cursor = 0; return STAY;
    case '%':
    {
        int first;
        int q = bracketTarget(b.cursor, &first);
        if (q >= 0)
            b.cursor = q;
        return STAY;
    }
    case ';':
    case ',':
        if (myFindChar >= 0)
        {
            int dir = k == ';' ? myFindDir : -myFindDir;
            int q = findChar(b.cursor, myFindChar, dir, 1);
            if (q >= 0)
                b.cursor = q;
        }
        return STAY;
    case 'f':
    case 'F':
    {
        int c = t.readKey();
        if (c == 27 || c == -1)
            return STAY;
        myFindChar = c;
        myFindDir = k == 'f' ? 1 : -1;
        int q = findChar(b.cursor, c, myFindDir, 1);
        if (q >= 0)
            b.cursor = q;
        return STAY;
    }
    case 'w':
    case 'W': b.cursor = wordForward(b.cursor, k == 'W', false); return STAY;
    case 'b':
    case 'B': b.cursor = wordBack(b.cursor, k == 'B'); return STAY;
    case 'e':
    case 'E': b.cursor = wordEnd(b.cursor, k == 'E'); return STAY;
    case 'x': eraseAt(b.cursor, 1); return STAY;
    case 'X':
        if (b.cursor > 0)
        {
            b.cursor--;
            eraseAt(b.cursor, 1);
        }
        return STAY;
    case 'D':
        once = true;
        b.text.resize((size_t)std::min(b.cursor, len));
        if (b.cursor > 0)
            b.cursor--;
        return STAY;
    case 'r':
    {
        int c = t.readKey();
        once = true;
        if (c == 27 || c == -1 || c < 32 || c > 126)
            return STAY;
        // 3ra on "hello" from 0 gives "aaalo" with the cursor at 2; a count beyond the end stops
        // at the last character.
        int n = std::min(count, len - b.cursor);
        for (int i = 0; i < n; i++)
            b.text[(size_t)(b.cursor + i)] = (char)c;
        if (n > 0)
            b.cursor += n - 1;
        return STAY;
    }
    case '~':
        if (b.cursor < len)
        {
            char &c = b.text[(size_t)b.cursor];
            if (std::islower((unsigned char)c))
                c = (char)std::toupper((unsigned char)c);
            else if (std::isupper((unsigned char)c))
                c = (char)std::tolower((unsigned char)c);
            if (b.cursor < len - 1)
                b.cursor++;
        }
        return STAY;
    case 'U':
        once = true;
        b.text = b.backup;
        b.cursor = 0;
        drawRow();
        return STAY;
    case 'd':
    case SPY_KEY_DEL:
    case 'c':
    {
        once = true;
        bool change = k == 'c';
        int m = t.readKey();
        int mcount = 0;
        // A leading 0 is not a count. The two counts multiply: 2d3w removes six words in one go,
        // hence once.
        while (m >= '0' && m <= '9' && (mcount || m != '0'))
        {
            mcount = mcount * 10 + (m - '0');
            m = t.readKey();
        }
        if (mcount == 0)
            mcount = 1;
        int total = count * mcount;
        if (m == 27 || m == -1)
            return STAY;
        bool ok;
        int from = b.cursor;
        int to = motionTarget(m, from, change, total, ok);
        if (ok)
        {
            // For "%" motionTarget has moved the cursor to the left bracket, so the removal must
            // start from there and not from the old position.
            if (m == '%')
                from = b.cursor;
            int lo = std::min(from, to), hi = std::max(from, to);
            eraseAt(lo, hi - lo);
            b.cursor = lo;
        }
        // c goes to insert mode even when the motion found nothing; only Esc or end of input in
        // place of a motion stays in command mode.
        return change ? INSERT : STAY;
    }
    case 'i':
    case SPY_KEY_INSERT: return INSERT;
    case 'a':
        if (b.cursor < len)
            b.cursor++;
        return INSERT;
    case 'A': b.cursor = len; return INSERT;
    case 'I': b.cursor = 0; return INSERT;
    case 'C': b.text.resize((size_t)std::min(b.cursor, len)); return INSERT;
    case 's': eraseAt(b.cursor, 1); return INSERT;
    case 'S':
        b.cursor = 0;
        b.text.clear();
        return INSERT;
    case 18: drawRow(); return STAY;
    default:
        if (k == myApp.myCommands.redrawKey())
        {
            once = true;
            if (myListLines > 0)
                drawList();
            else
                myApp.myScreen.redraw(SPY_Screen::MODE_REPAINT);
            drawRow();
            return STAY;
        }
        myApp.myShell.beep();
        return STAY;
    }
}

bool
SPY_LineEditor::historyMove(int k)
{
    SPY_History &h = myApp.myHistory;
    SPY_EditLine &b = *myActive;
    if (listEmpty())
        return false;
    // Edits made to a recalled entry are written back to its slot before leaving it, also when the
    // move then finds nothing.
    if (b.histIndex >= 0)
        h.setText(myList, b.histIndex, b.text.c_str());
    if (k == '/')
    {
        // The nested prompt gets no list, so neither Esc nor "?" opens the history from it. The
        // answer points into sub and is copied before sub goes away.
        SPY_EditLine sub;
        std::string p = myShown + "/";
        const char *ans = readLine(p.c_str(), nullptr, -1, sub, false);
        if (!ans)
        {
            drawRow();
            return false;
        }
        // The "*" matters once the answer holds one itself: prefixMatch hands the part after a "*"
        // to match, which needs the whole entry. "*foo" thus finds entries with foo somewhere
        // after the first character.
        b.pattern = std::string(ans) + "*";
        return historySearch(true);
    }
    if (k == 'n' || k == 'N')
        return historySearch(k == 'n');
    // Older means a higher slot. Both ways wrap round and skip empty slots: from slot 0 with three
    // entries, j tries 34, 33 and so on down to 2. From -1, k gives slot 0.
    int i = b.histIndex;
    bool older = k == 'k' || k == '-' || k == SPY_KEY_UP;
    for (int tries = 0; tries < SPY_History::SLOTS; tries++)
    {
        if (older)
            i = (i + 1) % SPY_History::SLOTS;
        else
            i = (i - 1 < 0) ? SPY_History::SLOTS - 1 : i - 1;
        if (h.text(myList, i))
            break;
    }
    if (!h.text(myList, i))
        return false;
    b.histIndex = i;
    b.text = b.backup = h.text(myList, i);
    b.cursor = 0;
    return true;
}

bool
SPY_LineEditor::historySearch(bool forward)
{
    SPY_History &h = myApp.myHistory;
    SPY_EditLine &b = *myActive;
    if (b.pattern.empty())
        return false;
    int start = b.histIndex;
    // Without a current entry, i is chosen so that the first slot tried is 0 going forward and the
    // last slot going back. Otherwise the current entry is not tried, as the loop ends on reaching
    // it.
    int i = start < 0 ? (forward ? -1 : 0) : start;
    for (int n = 0; n < SPY_History::SLOTS; n++)
    {
        if (forward)
            i = (i + 1) % SPY_History::SLOTS;
        else
            i = i - 1 < 0 ? SPY_History::SLOTS - 1 : i - 1;
        if (i == start)
            break;
        const char *t = h.text(myList, i);
        if (t && SPY_Glob::prefixMatch(b.pattern.c_str(), t))
        {
            b.histIndex = i;
            b.text = b.backup = t;
            b.cursor = std::min(1, (int)b.text.size());
            return true;
        }
    }
    return false;
}

int
SPY_LineEditor::commandMode()
{
    SPY_Terminal &t = myApp.myTerm;
    SPY_EditLine &b = *myActive;
    SPY_History &h = myApp.myHistory;
    // On an empty line that has recalled nothing, command mode begins with the newest entry;
    // otherwise the cursor steps back one character, as in vi.
    if (b.text.empty() && b.histIndex < 0 && myListLines == 0)
    {
        b.histIndex = 0;
        const char *s = h.text(myList, 0);
        b.text = b.backup = s ? s : "";
        b.cursor = 0;
        drawText();
    }
    else if (b.cursor > 0)
        b.cursor--;
    drawText();
    for (;;)
    {
        int k = t.readKey();
        int count = 0;
        bool restart = false;
        // 0 cannot start a count because it is the command for the first column. Esc after digits
        // drops the count.
        if (k >= '1' && k <= '9')
        {
            count = k - '0';
            for (;;)
            {
                k = t.readKey();
                if (k == -1)
                    return CANCEL;
                if (k >= '0' && k <= '9')
                    count = count * 10 + (k - '0');
                else
                    break;
            }
            if (k == 27)
                restart = true;
        }
        if (restart)
            continue;
        if (count <= 0)
            count = 1;
        if (k == '?' && hasList())
        {
            // listDisplay runs commandMode again inside this one; with the list already shown the
            // key is ignored, so this nests once.
            if (myListLines > 0)
                continue;
            return listDisplay();
        }
        // Tested before end of input and the editing keys, so an accept key loses its usual
        // meaning.
        if (b.accept &&
            std::find(b.accept->begin(), b.accept->end(), k) != b.accept->end())
            return ACCEPT;
        if (k == -1)
            return CANCEL;
        if (k == 10 || k == 13)
            return ACCEPT;
        // strchr converts k to a char and also finds the terminator for 0, hence the limits on k.
        bool hist = ::strchr("jk-+/nN", k) && k > 0 && k < 128;
        if (k == SPY_KEY_UP || k == SPY_KEY_DOWN)
            hist = true;
        if (hist)
        {
            bool moved = false;
            int reps = (k == '/') ? 1 : count;
            for (int i = 0; i < reps; i++)
                moved = historyMove(i == 0 || k != '/' ? k : 'n') || moved;
            if (moved)
            {
                b.winStart = 0;
                if (myListLines > 0)
                    placeInList();
                else
                    drawRow();
            }
        }
        else
        {
            for (int i = 0; i < count; i++)
            {
                bool once = false;
                int r = editCommand(k, count, once);
                if (r == CANCEL || r == INSERT)
                {
                    drawText();
                    return r;
                }
                if (once)
                    break;
            }
        }
        // Between commands the cursor rests on a character, not after the last one, where $ or an
        // x at the end would leave it.
        int len = (int)b.text.size();
        if (len > 0 && b.cursor >= len)
            b.cursor = len - 1;
        drawText();
    }
}

void
SPY_LineEditor::drawList()
{
    SPY_Terminal &t = myApp.myTerm;
    SPY_EditLine &b = *myActive;
    // One line short of the terminal, with newer entries lower: with 24 lines and listTop 0, n is
    // 23, row 0 shows slot 22 as "23: " and row 22 shows slot 0.
    int n = std::min((int)SPY_History::SLOTS, t.lines() - 1);
    if (n < 1)
        return;
    myListLines = n;
    if (b.listTop < 0)
        b.listTop = 0;
    t.clearScreen();
    char pr[16];
    for (int r = 0; r < n; r++)
    {
        int slot = b.listTop + n - 1 - r;
        t.move(0, r);
        ::snprintf(pr, sizeof(pr), "%2d: ", slot + 1);
        t.put(pr);
        const char *s = myApp.myHistory.text(myList, slot);
        if (s)
            t.putSafe(s, std::max(t.columns() - 6, 0));
    }
}

void
SPY_LineEditor::placeInList()
{
    SPY_EditLine &b = *myActive;
    int n = myListLines;
    int i = b.histIndex < 0 ? 0 : b.histIndex;
    // The reverse of the slot formula in drawList. An entry out of view is brought near the
    // middle: with n 23 and entry 25, listTop goes from 0 to 12, the highest that keeps the window
    // full, and the row is 9.
    int row = b.listTop - i + n - 1;
    if (row < 0 || row >= n)
    {
        b.listTop = std::max(0, std::min(i - n / 2, (int)SPY_History::SLOTS - n));
        drawList();
        row = b.listTop - i + n - 1;
    }
    b.row = row;
    char pr[16];
    ::snprintf(pr, sizeof(pr), "%2d: ", i + 1);
    myShown = pr;
    drawRow();
}

int
SPY_LineEditor::listDisplay()
{
    SPY_EditLine &b = *myActive;
    int n = std::min((int)SPY_History::SLOTS, myApp.myTerm.lines() - 1);
    if (n < 1)
        return INSERT;
    b.recalled = true;
    drawList();
    b.histIndex = 0;
    const char *s = myApp.myHistory.text(myList, 0);
    b.text = b.backup = s ? s : "";
    b.cursor = 0;
    placeInList();
    return commandMode();
}

// ---- completion -----------------------------------------------------------

std::string
SPY_LineEditor::wordBeforeCursor(int &start) const
{
    const std::string &t = myActive->text;
    int p = myActive->cursor;
    // Blanks before the cursor belong to the result: in "ls foo " with the cursor at 7, start is 3
    // and the word is "foo ".
    while (p > 0 && t[(size_t)p - 1] == ' ')
        p--;
    while (p > 0 && t[(size_t)p - 1] != ' ')
        p--;
    start = p;
    return t.substr((size_t)p, (size_t)(myActive->cursor - p));
}

void
SPY_LineEditor::listCompletions()
{
    int start;
    std::string w = wordBeforeCursor(start);
    myApp.myTerm.put("\r\n");
    std::string cmd = "/bin/ls -dCF " + w + "*";
    // ls runs outside raw mode, and raw mode must be on again before the next readKey.
    myApp.myTerm.rawMode(false);
    myApp.myShell.spawnShell(cmd.c_str());
    myApp.myTerm.rawMode(true);
}

void
SPY_LineEditor::complete()
{
    int start;
    std::string w = wordBeforeCursor(start);
    if (w.size() > 255)
        return;
    // Splits at the last slash and keeps sep apart, so dir + sep + name gives the word back: "/us"
    // has an empty dir, and "usr/lib" gives usr, / and lib.
    auto dirPart = [](const std::string &word, std::string &dir,
                      std::string &sep, std::string &name) {
        size_t slash = word.find_last_of('/');
        if (slash == std::string::npos)
        {
            dir.clear();
            sep.clear();
            name = word;
        }
        else
        {
            dir = word.substr(0, slash);
            sep = "/";
            name = word.substr(slash + 1);
        }
    };
    std::string dir, sep, name;
    dirPart(myLastWord, dir, sep, name);
    // Decides whether the last completion goes on: only if the word is still what Tab put there
    // or, while cycling, the word first completed or one of its matches. Any other edit starts
    // afresh.
    if (myPhase != FRESH)
    {
        bool cont = false;
        if (w.size() >= myLastWord.size())
        {
            if (myPhase == PREFIX && w == myLastResult)
            {
                cont = true;
                myPhase = CYCLING;
            }
            else if (myPhase == CYCLING)
            {
                if (w == myLastWord)
                    cont = true;
                for (const std::string &m : myMatches)
                    if (w == dir + sep + m)
                        cont = true;
            }
        }
        if (!cont)
            myPhase = FRESH;
    }
    std::string result;
    if (myPhase == CYCLING)
    {
        // A word without matches is kept in this phase, so further Tabs on it return it without
        // reading the directory again.
        if (myMatches.empty())
            result = dir + sep + name;
        else
        {
            if (myCyclePos >= (int)myMatches.size())
                myCyclePos = 0;
            result = dir + sep + myMatches[(size_t)myCyclePos];
            myCyclePos = (myCyclePos + 1) % (int)myMatches.size();
        }
    }
    else
    {
        myLastWord = w;
        dirPart(w, dir, sep, name);
        std::string listDir = dir;
        // A word like "/us" has its only slash in front, so dir is empty and the root must be
        // named here.
        if (w.find('/') == 0 && w.find('/', 1) == std::string::npos)
            listDir = "/";
        else if (listDir.empty())
            listDir = ".";
        else
        {
            // Only the directory to read is expanded; the result keeps dir as it was typed. Names
            // are not quoted, since the path goes to openDir and not to a shell.
            std::string e = myApp.myExpand.expandInput(listDir.c_str(),
                                                       nullptr, false);
            listDir = myApp.myExpand.expand(e.c_str());
        }
        std::vector<std::string> all;
        SPY_DirList reader;
        if (reader.openDir(listDir.c_str()))
        {
            const char *n;
            int flags;
            while (reader.nextEntry(false, &n, &flags))
                all.push_back(std::string(n) +
                              ((flags & SPY_DirEntry::DIRECTORY) ? "/" : ""));
            reader.closeDir();
        }
        // This is also the order in which later Tabs offer the matches.
        std::sort(all.begin(), all.end(),
                  [](const std::string &a, const std::string &b) {
                      return UT_String::compareNumberedFilename(
                                 a.c_str(), b.c_str()) < 0;
                  });
        std::string pat = name + "*";
        myMatches.clear();
        for (const std::string &e : all)
            if (SPY_Glob::match(pat.c_str(), e.c_str()))
                myMatches.push_back(e);
        myCyclePos = 0;
        if (myMatches.size() == 1)
        {
            result = dir + sep + myMatches[0];
            // FRESH lets the next Tab go on inside a directory: if "/us" becomes "/usr/", that
            // word is then looked up in /usr.
            myPhase = FRESH;
        }
        else if (myMatches.empty())
        {
            result = w;
            myPhase = CYCLING;
        }
        else
        {
            // With abc1 and abc2 for "ab", the first Tab gives abc, and the next ones abc1, abc2
            // and abc1 again.
            std::string common = myMatches[0];
            for (const std::string &m : myMatches)
            {
                size_t i = 0;
                while (i < common.size() && i < m.size() && common[i] == m[i])
                    i++;
                common.resize(i);
            }
            result = dir + sep + common;
            myPhase = PREFIX;
        }
    }
    if (result.size() > 255)
        result.resize(255);
    myLastResult = result;
    SPY_EditLine &b = *myActive;
    // Replaces the word up to the cursor; text after it stays. The cursor must be at start before
    // the loop, because insertChar inserts there and moves it on.
    eraseAt(start, b.cursor - start);
    b.cursor = start;
    for (char c : result)
        insertChar(c);
}
