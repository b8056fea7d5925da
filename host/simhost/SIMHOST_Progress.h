#ifndef SIMHOST_PROGRESS_H
#define SIMHOST_PROGRESS_H

// Progress over a frame range on a file descriptor: a one-line bar on a
// terminal, otherwise one line for every tenth of the range.

#include <chrono>
#include <string>

class SIMHOST_Progress
{
public:
    SIMHOST_Progress(int first, int last, int fd);
    ~SIMHOST_Progress();

    bool isShown() const { return myShown; }
    // The bar text for frame (no carriage return).
    std::string barText(int frame) const;
    // Redraws for a finished frame, at most every tenth of a second or
    // when the percentage changes.
    void update(int frame);
    // The line written without a terminal once frame is reached.
    std::string lineText(int frame) const;
    // Draws the last frame reached and ends the line.
    void finish();

private:
    void draw(int frame);

    int myFirst;
    int myLast;
    int myFd;
    bool myShown;
    bool myDrawn;
    int myLastFrame;
    int myLastPercent;
    int myLastTenth;
    std::chrono::steady_clock::time_point myLastDraw;
};

#endif
