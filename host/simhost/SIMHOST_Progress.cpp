/*
 * Turns frame numbers into percentages and writes them to a descriptor. The constructor asks
 * isatty once, and update then either redraws the bar through draw or writes a plain line when a
 * new tenth is reached. finish, called after the last update, redraws the latest frame regardless
 * of the throttle and ends the line.
 */
#include "SIMHOST_Progress.h"

#include <unistd.h>

#include <cstdio>

namespace
{
const int theBarWidth = 30;

// Counts frame itself as done: in 1 to 30, frame 3 gives 3 * 100 / 30 = 10. A one-frame range is
// 100 at once.
int
percentOf(int frame, int first, int last)
{
    if (last <= first)
        return 100;
    return int((int64_t(frame - first + 1) * 100) / (int64_t(last - first) + 1));
}
} // namespace

SIMHOST_Progress::SIMHOST_Progress(int first, int last, int fd)
    : myFirst(first), myLast(last), myFd(fd), myShown(::isatty(fd) == 1), myDrawn(false),
      myLastFrame(first - 1), myLastPercent(-1),
      myLastTenth(0)
{
}

SIMHOST_Progress::~SIMHOST_Progress() {}

std::string
SIMHOST_Progress::barText(int frame) const
{
    const int percent = percentOf(frame, myFirst, myLast);
    const int filled = percent * theBarWidth / 100;
    std::string bar(size_t(filled), '#');
    bar.append(size_t(theBarWidth - filled), '.');
    char text[160];
    std::snprintf(text, sizeof(text), "frame %d of %d-%d [%s] %3d%%", frame, myFirst, myLast,
                  bar.c_str(), percent);
    return text;
}

std::string
SIMHOST_Progress::lineText(int frame) const
{
    char text[120];
    std::snprintf(text, sizeof(text), "simhost: frame %d of %d-%d (%d %%)\n", frame, myFirst,
                  myLast, percentOf(frame, myFirst, myLast));
    return text;
}

void
SIMHOST_Progress::draw(int frame)
{
    std::string line = "\r" + barText(frame);
    // A terminal that refuses the write loses only the bar.
    ssize_t n = ::write(myFd, line.data(), line.size());
    (void)n;
    myDrawn = true;
    myLastDraw = std::chrono::steady_clock::now();
    myLastPercent = percentOf(frame, myFirst, myLast);
}

void
SIMHOST_Progress::update(int frame)
{
    myLastFrame = frame;
    if (!myShown)
    {
        // Integer tenths: a jump from 9 % to 35 % writes one line, for tenth 3.
        const int tenth = percentOf(frame, myFirst, myLast) / 10;
        if (tenth > myLastTenth)
        {
            myLastTenth = tenth;
            const std::string line = lineText(frame);
            ssize_t n = ::write(myFd, line.data(), line.size());
            (void)n;
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!myDrawn || percentOf(frame, myFirst, myLast) != myLastPercent ||
        now - myLastDraw > std::chrono::milliseconds(100))
        draw(frame);
}

void
SIMHOST_Progress::finish()
{
    // myLastFrame starts at first - 1, so a run that finished no frame writes nothing.
    if (!myShown || myLastFrame < myFirst)
        return;
    draw(myLastFrame);
    ssize_t n = ::write(myFd, "\n", 1);
    (void)n;
}
