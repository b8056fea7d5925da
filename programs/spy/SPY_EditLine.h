/*
 * Plain data for one prompt: its text, cursor, window and history position, with histIndex and
 * listTop starting at -1, below any valid index.
 */
#ifndef SPY_EDITLINE_H
#define SPY_EDITLINE_H

#include <string>
#include <vector>

// The caller's buffer of one prompt.
struct SPY_EditLine
{
    enum { MAX_TEXT = 1023 };
    std::string text;
    std::string backup;
    std::string pattern;
    int cursor = 0;
    int row = 0;
    int winEnd = 0, winStart = 0, winWidth = 0;
    int histIndex = -1;
    int listTop = -1;
    int count = 0;
    const std::vector<int> *accept = nullptr;
    bool recalled = false;
};

#endif
