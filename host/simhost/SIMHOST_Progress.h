#ifndef SIMHOST_PROGRESS_H
#define SIMHOST_PROGRESS_H

// A one-line progress bar over a frame range, drawn on a file descriptor
// only when it is a terminal; otherwise nothing is written.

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
    std::chrono::steady_clock::time_point myLastDraw;
};

#endif
