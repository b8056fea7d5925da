/*
 * Shows the directory listing in pages of columns, moves a cursor through it and looks after the
 * title, information and bottom rows. The position is kept both as page, column and row and as an
 * entry index; cursorIndex and positionFromIndex convert between the two. A cursor move restores
 * the old entry with unhighlight, changes the position, then highlights the new entry. When the
 * screen is out of date, myPending records it, and the next move ends in redraw, which repaints
 * the screen and clears that state.
 */
#include "SPY_Screen.h"

#include "SPY_App.h"
#include "SPY_Glob.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{

// The column rule of a page with c columns whose last holds r rows: a
// column before the first wraps to the last one that reaches row, one past
// the last to the first, and a row below the last column's end moves to
// the first column.
int
wrapColumn(int column, int row, int c, int r)
{
    // Entries start at row 2, so the last column ends at row r + 1. With c = 3 and r = 4 it covers
    // rows 2 to 5: column -1 becomes 2 on row 4 but 1 on row 7.
    if (column < 0)
        column = row > r + 1 ? std::max(c - 2, 0) : c - 1;
    else if (column > c - 1)
        column = 0;
    if (column == c - 1 && row > r + 1)
        column = 0;
    return column;
}

} // namespace

SPY_Screen::SPY_Screen(SPY_App &app)
    : myApp(app), myPage(0), myColumn(0), myRow(2), myIndex(0),
      myPending(NONE), myDrawn(false), myMessageShown(false), myMailSeen(-1),
      myMailSeenSet(false)
{
}

// Entries use rows 2 to lines - 2, which is 21 rows on a 24-line terminal. On a tiny terminal the
// result is zero or negative, so test it before dividing by it.
int
SPY_Screen::listRows() const
{
    return myApp.myTerm.lines() - 3;
}

// Rebuilds the pages from the name lengths and the terminal size. The cursor's row and column may
// be wrong afterwards until positionFromIndex is called.
void
SPY_Screen::layout()
{
    std::vector<int> lengths;
    int n = myApp.myList.count();
    lengths.reserve((size_t)n);
    for (int i = 0; i < n; i++)
        lengths.push_back(myApp.myList.entry(i).length);
    myLayout.layout(lengths, myApp.myTerm.lines(), myApp.myTerm.columns());
    if (myPage >= myLayout.pages())
        myPage = myLayout.pages() - 1;
}

// Columns fill from top to bottom. With 21 list rows, column 2 and row 5 on a page starting at
// entry 0 give 0 + 42 + 5 - 2 = 45. The result can lie past the end if the list has shrunk since
// the position was set.
int
SPY_Screen::cursorIndex() const
{
    int n = myApp.myList.count();
    if (n == 0)
        return -1;
    int h = listRows();
    if (h <= 0)
        return std::min(myIndex, n - 1);
    if (myPage < 0 || myPage >= myLayout.pages())
        return -1;
    return myLayout.page(myPage).first + h * myColumn + myRow - 2;
}

void
SPY_Screen::positionFromIndex(int index)
{
    int n = myApp.myList.count();
    if (n == 0)
    {
        myPage = 0;
        myColumn = 0;
        myRow = 2;
        myIndex = 0;
        return;
    }
    index = std::max(0, std::min(index, n - 1));
    myIndex = index;
    int h = listRows();
    if (h <= 0)
    {
        myPage = 0;
        myColumn = 0;
        myRow = 2;
        return;
    }
    myPage = myLayout.pageOf(index);
    // Reverses the sum in cursorIndex: entry 45 with 21 rows gives column 45 / 21 = 2 and row 45 %
    // 21 + 2 = 5.
    int first = myLayout.page(myPage).first;
    myColumn = (index - first) / h;
    myRow = (index - first) % h + 2;
}

// The first matching flag decides the type mark, and the pick mark follows it, so a picked
// directory gives "*+".
void
SPY_Screen::marker(int index, char out[3]) const
{
    const SPY_DirEntry &e = myApp.myList.entry(index);
    char c = ' ';
    if (e.flags & SPY_DirEntry::DIRECTORY)
        c = '*';
    else if (e.flags & SPY_DirEntry::OTHER)
        c = '=';
    else if (e.flags & SPY_DirEntry::SOCKET)
        c = 's';
    else if (e.flags & SPY_DirEntry::CHARDEV)
        c = 'c';
    else if (e.flags & SPY_DirEntry::BLOCKDEV)
        c = 'b';
    out[0] = c;
    out[1] = e.picked() ? '+' : ' ';
    out[2] = '\0';
}

// One class is chosen first, with picked ahead of directory and directory ahead of executable, and
// then the first fitting rule of that class decides. A picked directory without a picked rule
// therefore gets 4, not the directory colour.
int
SPY_Screen::entryColour(int index) const
{
    const SPY_DirEntry &e = myApp.myList.entry(index);
    const std::vector<SPY_Config::ColorRule> &rules = myApp.myConfig.colours();
    int want;
    if (e.picked())
        want = SPY_Config::COLOR_PICKED;
    else if (e.isDir())
        want = SPY_Config::COLOR_DIR;
    else if (e.flags & SPY_DirEntry::EXECUTABLE)
        want = SPY_Config::COLOR_EXEC;
    else
        want = SPY_Config::COLOR_PATTERN;
    for (const SPY_Config::ColorRule &r : rules)
    {
        if (r.cls != want)
            continue;
        if (want != SPY_Config::COLOR_PATTERN ||
            SPY_Glob::match(r.pattern.c_str(), e.name))
            return r.attr;
    }
    return 4;
}

// Leaves the terminal just behind the two marker characters, ready for the name. After true the
// entry's attribute is still in force, and the caller must set 4 again.
bool
SPY_Screen::startEntry(int index, int x, int y)
{
    SPY_Terminal &t = myApp.myTerm;
    bool colour = t.colourOn();
    if (colour)
        t.setAttribute(entryColour(index));
    t.move(x, y);
    char m[3];
    marker(index, m);
    t.put(m);
    return colour;
}

void
SPY_Screen::drawEntry(int index, int x, int y, int width, bool markersOnly,
                      bool trailingBlank)
{
    SPY_Terminal &t = myApp.myTerm;
    bool colour = startEntry(index, x, y);
    if (!markersOnly)
    {
        t.putSafe(myApp.myList.entry(index).name, std::max(width - 2, 0));
        if (trailingBlank)
            t.putChar(' ');
    }
    if (colour)
        t.setAttribute(4);
}

void
SPY_Screen::drawPage(bool markersOnly)
{
    int n = myApp.myList.count();
    int h = listRows();
    if (n == 0 || h <= 0 || myLayout.pages() == 0)
        return;
    const SPY_PageInfo &p = myLayout.page(myPage);
    int cnt = myLayout.entriesOn(myPage, n);
    int x = 0, y = 2;
    for (int i = 0; i < cnt; i++)
    {
        drawEntry(p.first + i, x, y, p.width, markersOnly, true);
        y++;
        // Below the last list row, drawing continues at the top of the next column, matching the
        // order cursorIndex counts in.
        if (y > myApp.myTerm.lines() - 2)
        {
            y = 2;
            x += p.width;
        }
    }
}

void
SPY_Screen::highlight()
{
    int idx = cursorIndex();
    int h = listRows();
    if (idx < 0 || h <= 0)
        return;
    SPY_Terminal &t = myApp.myTerm;
    int width = myLayout.page(myPage).width;
    int x = width * myColumn;
    bool colour = startEntry(idx, x, myRow);
    t.standout(true);
    t.putSafe(myApp.myList.entry(idx).name, std::max(width - 2, 0));
    t.standout(false);
    if (colour)
        t.setAttribute(4);
    // Rests on the pick mark, the same spot cursorBack returns to.
    t.move(x + 1, myRow);
}

// Finds the entry from the page, column and row, so it must run before they change. A position
// past the end of the list has no name to draw and is skipped.
void
SPY_Screen::unhighlight()
{
    int idx = cursorIndex();
    int h = listRows();
    if (idx < 0 || idx >= myApp.myList.count() || h <= 0)
        return;
    int width = myLayout.page(myPage).width;
    drawEntry(idx, width * myColumn, myRow, width, false, false);
}

void
SPY_Screen::setCursor(int row, int column, int page)
{
    int total = myApp.myList.count();
    SPY_Terminal &t = myApp.myTerm;
    int h = listRows();
    if (total == 0 || h <= 0)
    {
        t.move(0, 2);
        return;
    }
    if (myPending == NONE)
        unhighlight();
    page = std::max(0, std::min(page, myLayout.pages() - 1));
    int n = myLayout.entriesOn(page, total);
    // With 50 entries and 21 rows, c = 70 / 21 = 3 and r = 50 - 42 = 8.
    int c = (n + h - 1) / h;
    int r = n - h * (c - 1);
    if (page != myPage)
    {
        setPending(REPAINT);
        myPage = page;
        // the column rule; far past the end: the page's first entry
        column = wrapColumn(column, row, c, r);
        if (myLayout.page(page).first + h * column + row - 2 > total)
        {
            row = 2;
            column = 0;
        }
    }
    // row rule
    int lastRow = t.lines() - 2;
    // A short last column ends early: 50 entries at 21 rows leave 8, so its last row is 9 and a
    // step down from there wraps to row 2. Remainder 0 means the column is full.
    if (column == c - 1 && n % h)
        lastRow = (n % h) + 1;
    if (row > lastRow)
        row = 2;
    else if (row < 2)
        row = lastRow;
    // Has to follow the row rule, because the final row decides whether the last column reaches
    // it.
    column = wrapColumn(column, row, c, r);
    myRow = row;
    myColumn = column;
    int idx = myLayout.page(myPage).first + h * column + row - 2;
    if (idx >= 0 && idx < total)
    {
        myIndex = idx;
        // Pending and Mode use the same numbers for repaint (1) and reread (2), so the state can
        // be passed as the mode.
        if (myPending != NONE)
            redraw(myPending);
        else
            highlight();
    }
    else if (idx < 0)
        moveToEntry(0);
    else
        moveToEntry(total - 1);
}

void
SPY_Screen::moveToEntry(int index)
{
    int total = myApp.myList.count();
    if (index < 0 || index >= total)
        return;
    if (myPending == NONE)
        unhighlight();
    int oldPage = myPage;
    positionFromIndex(index);
    if (myPage != oldPage)
        setPending(REPAINT);
    if (myPending == NONE)
    {
        // The message goes first, since clearBottom moves the terminal cursor and highlight must
        // place it last.
        if (myMessageShown)
        {
            myMessageShown = false;
            clearBottom();
        }
        highlight();
    }
    else
        redraw(myPending);
}

// The state only rises, so a repaint request cannot weaken a waiting reread; NONE alone resets it.
void
SPY_Screen::setPending(int state)
{
    if (state == NONE)
        myPending = NONE;
    else if (state > myPending)
        myPending = state;
}

void
SPY_Screen::doPendingReread()
{
    if (myPending == REREAD)
    {
        myApp.getDirInfo(".");
        layout();
        positionFromIndex(myIndex);
        // Assigned directly because setPending would not lower REREAD. The screen itself is still
        // old, so a repaint remains due.
        myPending = REPAINT;
    }
}

// LIGHT merely highlights, but only if nothing is pending and the screen has been drawn before;
// otherwise it too repaints in full.
void
SPY_Screen::redraw(int mode)
{
    myApp.getDirInfo(".");
    if (mode == LIGHT && myPending == NONE && myDrawn)
    {
        highlight();
        return;
    }
    myDrawn = true;
    if (mode == MODE_REREAD || myPending == REREAD)
        layout();
    // Must be cleared before titleRow, because infoRow draws nothing while a state is pending.
    myPending = NONE;
    positionFromIndex(myIndex);
    myApp.myTerm.clearScreen();
    titleRow();
    myMessageShown = false;
    drawPage(false);
    highlight();
    if (myApp.myList.count() == 0 || listRows() <= 0)
        myApp.myTerm.move(0, 2 < myApp.myTerm.lines() ? 2 : 0);
}

void
SPY_Screen::titleRow()
{
    SPY_Terminal &t = myApp.myTerm;
    t.move(0, 0);
    t.clearEol();
    t.standout(false);
    std::string title = myApp.myUser + "@" + myApp.myHost + ": " +
                        myApp.myList.myPath;
    int cols = t.columns();
    if ((int)title.size() > cols - 1)
        title.resize((size_t)std::max(cols - 1, 0));
    t.putSafe(title.c_str());
    time_t now = ::time(nullptr);
    char tb[64];
    ::ctime_r(&now, tb);
    // From text like "Wed Jun 30 21:49:08 1993" the cut at the last colon leaves 16 characters, so
    // at 80 columns the clock appears beside titles of up to 63.
    char *colon = ::strrchr(tb, ':');
    if (colon)
        *colon = '\0';
    int tl = (int)::strlen(tb);
    if (tl + (int)title.size() < cols)
    {
        t.move(cols - tl, 0);
        t.put(tb);
    }
    infoRow(nullptr);
}

void
SPY_Screen::infoRow(const char *text)
{
    if (myPending != NONE)
        return;
    SPY_Terminal &t = myApp.myTerm;
    if (t.lines() < 2)
        return;
    t.move(0, 1);
    t.clearEol();
    if (text)
        t.putSafe(text);
    else if (myApp.myList.count() > 0)
    {
        char buf[64];
        if (myLayout.pages() > 1)
        {
            ::snprintf(buf, sizeof(buf), "Page %d/%d ", myPage + 1,
                       myLayout.pages());
            t.put(buf);
        }
        int picked = myApp.myList.pickedCount();
        if (picked)
        {
            ::snprintf(buf, sizeof(buf), "(+%d)", picked);
            t.put(buf);
        }
    }
    else
        t.put("<Empty>");
    mailNotice();
}

// Compares the mailbox's modification time with that of the previous call. The first call has
// nothing to compare and can only say "Mail waiting". A missing mailbox is stored as -1, so one
// that appears later counts as arrived.
void
SPY_Screen::mailNotice()
{
    if (myApp.myMail.empty())
        return;
    SPY_Terminal &t = myApp.myTerm;
    struct stat st;
    if (::stat(myApp.myMail.c_str(), &st) == 0)
    {
        if (st.st_size > 0)
        {
            bool arrived = myMailSeenSet && myMailSeen != (long)st.st_mtime;
            const char *text = arrived ? "Mail has arrived" : "Mail waiting";
            t.move(t.columns() - (int)::strlen(text), 1);
            if (arrived)
                t.standout(true);
            t.put(text);
            if (arrived)
                t.standout(false);
        }
        myMailSeen = (long)st.st_mtime;
    }
    else
        myMailSeen = -1;
    myMailSeenSet = true;
}

// True means the listing has already been repainted, which spares SPY_Shell::run its continue
// prompt.
bool
SPY_Screen::sizeCheck()
{
    // Taken before readSize, because the index depends on the old number of rows.
    int idx = cursorIndex();
    if (!myApp.myTerm.readSize())
        return false;
    layout();
    positionFromIndex(idx < 0 ? 0 : idx);
    redraw(MODE_REREAD);
    return true;
}

void
SPY_Screen::clearBottom()
{
    SPY_Terminal &t = myApp.myTerm;
    t.move(0, t.lines() - 1);
    t.standout(false);
    t.clearEol();
}

void
SPY_Screen::status(const char *text)
{
    clearBottom();
    SPY_Terminal &t = myApp.myTerm;
    t.standout(true);
    t.putSafe(text);
    t.standout(false);
    myMessageShown = true;
}

void
SPY_Screen::plain(const char *text)
{
    clearBottom();
    myApp.myTerm.putSafe(text);
    myMessageShown = true;
}

void
SPY_Screen::message(const char *text)
{
    status(text);
    cursorBack();
}

void
SPY_Screen::errorMessage(const char *text, int err)
{
    clearBottom();
    SPY_Terminal &t = myApp.myTerm;
    std::string s = std::string(text) + " (" + ::strerror(err) + ")";
    t.standout(true);
    t.putSafe(s.c_str());
    t.standout(false);
    myMessageShown = true;
    cursorBack();
}

int
SPY_Screen::pressAnyKey(const char *text)
{
    std::string s = text ? std::string(text) + ". Press any key: "
                         : std::string("Press any key: ");
    status(s.c_str());
    int k = myApp.myTerm.readKey();
    cursorBack();
    return k;
}

void
SPY_Screen::progress(const char *verb, bool dots)
{
    clearBottom();
    SPY_Terminal &t = myApp.myTerm;
    t.putSafe(verb);
    t.putChar(' ');
    if (dots)
        t.put("... ");
}

// Only y or Y means yes. A -1 from readKey becomes ABORT, which callers can tell apart from a
// plain no.
SPY_Screen::Answer
SPY_Screen::question(const char *prefix, const char *subject,
                     const char *suffix, bool repaint)
{
    clearBottom();
    SPY_Terminal &t = myApp.myTerm;
    if (prefix)
    {
        t.putSafe(prefix);
        t.putChar(' ');
    }
    t.standout(true);
    t.putSafe(subject);
    t.standout(false);
    t.putSafe(suffix);
    int k = t.readKey();
    myMessageShown = true;
    if (repaint)
        redraw(MODE_REPAINT);
    if (k == -1)
        return ABORT;
    return (k == 'y' || k == 'Y') ? YES : NO;
}

void
SPY_Screen::clearMessage()
{
    myMessageShown = false;
    clearBottom();
    redraw(LIGHT);
}

// While a redraw is pending, the cursor stays on the bottom row behind a continue prompt instead
// of returning to the listing.
void
SPY_Screen::cursorBack(bool newLine)
{
    SPY_Terminal &t = myApp.myTerm;
    if (myPending != NONE)
    {
        // The line feed on the bottom row scrolls the message up, or the prompt would overwrite
        // it.
        if (myMessageShown && newLine)
            t.put("\n");
        status("Continue: ");
        return;
    }
    int idx = cursorIndex();
    if (idx >= 0 && listRows() > 0)
        t.move(myLayout.page(myPage).width * myColumn + 1, myRow);
    else
        t.move(0, std::min(2, t.lines() - 1));
}
