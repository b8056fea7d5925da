#ifndef SPY_LINEEDITOR_H
#define SPY_LINEEDITOR_H

#include "SPY_EditLine.h"

#include <string>
#include <vector>

class SPY_App;

// The bottom-row line editor: insert mode with completion, a vi-like
// command mode with history recall, and the history list display.
class SPY_LineEditor
{
public:
    enum Result { ACCEPT, CANCEL, INSERT, STAY };

    explicit SPY_LineEditor(SPY_App &app);

    // The accepted text (the default for an empty line when one is given),
    // null when cancelled.  list: a history list, or -1.
    const char *readLine(const char *prompt, const char *def, int list,
                         SPY_EditLine &buf, bool restoreCursor);
    // The recalled entry that an answer may replace, or null.
    const char *recalledText(SPY_EditLine &buf) const;

    // Shows the prompt row of the active line again.
    void drawRow();

private:
    void startLine();
    int insertMode();
    int commandMode();
    int listDisplay();
    int editCommand(int key, int count, bool &once);
    bool historyMove(int key);
    bool historySearch(bool forward);
    void drawText();
    void drawList();
    void placeInList();
    void insertChar(char c);
    void eraseAt(int pos, int n);
    void deleteWordBack();
    void complete();
    void listCompletions();
    std::string wordBeforeCursor(int &start) const;
    int motionTarget(int key, int from, bool change, int count, bool &ok);
    int wordForward(int pos, bool big, bool change) const;
    int wordBack(int pos, bool big) const;
    int wordEnd(int pos, bool big) const;
    int findChar(int pos, int c, int dir, int count) const;
    int bracketTarget(int pos, int *first) const;
    bool hasList() const;
    bool listEmpty() const;
    static void redrawHook(void *data);

    SPY_App &myApp;
    SPY_EditLine *myActive;
    int myDepth;
    int myPromptLen;
    std::string myPrompt;     // the caller's prompt
    std::string myDefault;
    bool myHasDefault;
    std::string myShown;
    int myListLines;
    int myList;               // history list of the outermost prompt
    int myLines;
    int myFindChar, myFindDir;

    // completion state, kept between prompts
    std::string myLastWord, myLastResult;
    std::vector<std::string> myMatches;
    int myCyclePos;
    int myPhase;
};

#endif
