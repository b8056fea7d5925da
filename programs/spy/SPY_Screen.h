#ifndef SPY_SCREEN_H
#define SPY_SCREEN_H

#include "SPY_PageLayout.h"

#include <time.h>

class SPY_App;

// The full-screen display: pages, the cursor with its wrap rules, graded
// redraws, the title and information rows and the bottom-row messages.
class SPY_Screen
{
public:
    enum Pending { NONE = 0, REPAINT = 1, REREAD = 2 };
    enum Mode { LIGHT = 0, MODE_REREAD = 2, MODE_REPAINT = 1 };
    enum Answer { NO = 0, YES = 1, ABORT = 2 };

    explicit SPY_Screen(SPY_App &app);

    void layout();
    void drawPage(bool markersOnly);
    void highlight();
    void unhighlight();
    void setCursor(int row, int column, int page);
    void moveToEntry(int index);
    // The entry under the cursor, -1 with an empty list.
    int cursorIndex() const;
    // Puts the cursor on an index of the current layout (clamped).
    void positionFromIndex(int index);

    void redraw(int mode);
    void setPending(int state);
    int pending() const { return myPending; }
    void doPendingReread();
    void infoRow(const char *text = nullptr);
    void titleRow();
    bool sizeCheck();

    // ---- bottom row ----
    void clearBottom();
    void status(const char *text);
    void plain(const char *text);
    void message(const char *text);
    void errorMessage(const char *text, int err);
    int pressAnyKey(const char *text = nullptr);
    void progress(const char *verb, bool dots);
    Answer question(const char *prefix, const char *subject,
                    const char *suffix, bool repaint);
    void clearMessage();
    void cursorBack(bool newLine = false);

    int page() const { return myPage; }
    int column() const { return myColumn; }
    int row() const { return myRow; }
    const SPY_PageLayout &pages() const { return myLayout; }
    bool messageShown() const { return myMessageShown; }
    void setMessageShown(bool on) { myMessageShown = on; }
    int listRows() const;

    // Entry colour of an index (display attribute number).
    int entryColour(int index) const;

private:
    void drawEntry(int index, int x, int y, int width, bool markersOnly,
                   bool trailingBlank);
    void marker(int index, char out[3]) const;
    // Entry index's colour (when colours are on) and marker at (x, y);
    // true when colours are on.
    bool startEntry(int index, int x, int y);
    void mailNotice();

    SPY_App &myApp;
    SPY_PageLayout myLayout;
    int myPage, myColumn, myRow;
    int myIndex;
    int myPending;
    bool myDrawn;
    bool myMessageShown;
    long myMailSeen;
    bool myMailSeenSet;
};

#endif
