/*
 * Times nested events and frames and passes the results on as lines of text. startEvent and
 * stopEvent work on a stack of event records and add what they measure to myAccountedTime, which
 * endFrame subtracts from the frame's length to show what no event covered. Lines go through
 * logMessage, which sends them at once to the callback or standard output or, while paused, holds
 * them in three parallel arrays until flushMessages. Each startEvent needs its stopEvent, and
 * startFrame must run before the events that are to count for its frame.
 */
#include "UT_Performance.h"

#include "UT_ArenaInfo.h"
#include "UT_WorkBuffer.h"
#include "utPerfEvent.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
const int theMessageBlock = 1024;

// Monitor flags at start: cook events recorded, bit 7 set; off.
const uint8 theInitialMonitorFlags = 0xA0;
// Report flags at start: object and solver events, frames, errors.
const uint8 theInitialReportFlags = 0x1B;

inline void
now(struct timeval &t)
{
    gettimeofday(&t, nullptr);
}

inline bool
isSet(const struct timeval &t)
{
    // All zero stands for a time never taken, which is how the constructor leaves myLastStop.
    return t.tv_sec != 0 || t.tv_usec != 0;
}

// (a - b) in milliseconds.
inline float
msBetween(const struct timeval &a, const struct timeval &b)
{
    // The fields are subtracted as integers first, because a float could not hold seconds since
    // the epoch to the millisecond. A negative microsecond part needs no borrow: from 4 s 900000
    // us to 5 s 100000 us is 1000 - 800 = 200 ms.
    return (float)(double(a.tv_sec - b.tv_sec) * 1000.0 +
                   double(a.tv_usec - b.tv_usec) * 0.001);
}

inline double
roundHundredths(double v)
{
    // Halves go up: 0.125 becomes 12.5, then floor(13.0), then 0.13.
    return std::floor(v * 100.0 + 0.5) / 100.0;
}
} // namespace

UT_Performance::UT_Performance()
    : myLogType(LOG_CALLBACK)
    , myFrameRunning(0)
    , myMonitorFlags(theInitialMonitorFlags)
    , myReportFlags(theInitialReportFlags)
    , myMsgCount(0)
    , myCallback(nullptr)
    , myCallbackData(nullptr)
    , myAccountedTime(0)
    , myLastStop()
    , myFrameCount(0)
    , myTotalFrameTime(0)
    , myMemoryBaseline(0)
    , myEventDepth(0)
    , myCurrentFrame(0)
    , myFrameStart()
    , myFrameOpen(false)
{
}

UT_Performance::~UT_Performance()
{
    clearMessages();
    clearEvents();
}

void
UT_Performance::setMonitorFlag(uint8 bit, bool onoff)
{
    if (onoff)
        myMonitorFlags = (uint8)(myMonitorFlags | bit);
    else
        myMonitorFlags = (uint8)(myMonitorFlags & ~bit);
}

void
UT_Performance::setReportFlag(uint8 bit, bool onoff)
{
    if (onoff)
        myReportFlags = (uint8)(myReportFlags | bit);
    else
        myReportFlags = (uint8)(myReportFlags & ~bit);
}

void
UT_Performance::startEvent(const char *type, const char *name, const char *info, int counter)
{
    utPerfEvent *event;
    // There is one record per nesting level. A record stays in the array after its event stops and
    // is overwritten by the next event at that depth, so a new one is made only when nesting goes
    // deeper than before.
    if ((unsigned)myEventDepth < myEvents.entries())
        event = myEvents((unsigned)myEventDepth);
    else
    {
        event = new utPerfEvent();
        myEvents.append(event);
    }

    event->setType(type);
    event->setName(name);
    event->setInfo(info);
    event->setCounter(counter);
    event->setDepth(myEventDepth);
    event->setNestedTime(0);

    // The clock is read after the record is filled, so the cost of copying the texts is not
    // charged to this event.
    struct timeval t;
    now(t);
    event->setStartTime(t);
    // Before the first stop there is no gap to speak of.
    if (myEventDepth == 0 && isSet(myLastStop))
        event->setGap(msBetween(t, myLastStop));
    else
        event->setGap(0);
    ++myEventDepth;
}

float
UT_Performance::stopEvent(int log)
{
    if (myEventDepth <= 0)
    {
        std::fputs("Programming Error: performance monitor underflow\n\r", stderr);
        return 0;
    }

    utPerfEvent *event = myEvents((unsigned)(myEventDepth - 1));
    struct timeval t;
    now(t);
    // Example: an outer event lasts 10 ms and holds an inner one of 4 ms. The inner one reports 4
    // and adds 4 to the outer's nested time, so the outer reports 10 - 4 = 6.
    float own = msBetween(t, event->getStartTime()) - event->getNestedTime();
    // Taken before logging, so the time spent on output after an outermost event falls into the
    // next one's gap.
    myLastStop = t;
    if (log)
        logMessage(nullptr, 1, own, event);
    // Own times never overlap, and the gap is zero below the outermost level, so the sum counts no
    // stretch twice.
    myAccountedTime += own + event->getGap();
    if (myEventDepth > 1)
    {
        utPerfEvent *outer = myEvents((unsigned)(myEventDepth - 2));
        // Own plus nested time is the whole span of the inner event. Deeper levels are already in
        // it, so each event reports only to the one directly around it.
        outer->setNestedTime(outer->getNestedTime() + own + event->getNestedTime());
    }
    --myEventDepth;
    return own;
}

void
UT_Performance::clearEvents()
{
    for (unsigned i = 0; i < myEvents.entries(); ++i)
        delete myEvents(i);
    myEvents.entries(0);
    // A stopEvent for an event that was open at this point finds depth 0, prints the underflow
    // message and returns 0.
    myEventDepth = 0;
}

void
UT_Performance::sendMessage(const char *text, int arg, float ms, const utPerfEvent *event)
{
    if (myLogType == LOG_OFF)
        return;
    // flushMessages passes a record with every held message, event or not, so a non-null pointer
    // alone proves nothing; the depth decides whether the record replaces the text.
    if (event && event->getDepth() >= 0)
        text = event->getExpanded(ms);
    if (!text)
        text = "";
    if (myLogType == LOG_CALLBACK)
    {
        if (myCallback)
            myCallback(0, myCallbackData, text, arg);
    }
    else if (myLogType == LOG_STDOUT)
        std::printf("%s\n\r", text);
}

void
UT_Performance::logMessage(const char *text, int arg, float ms, const utPerfEvent *event)
{
    if (myLogType == LOG_OFF)
        return;
    // A held message loses its arg: appendMessage does not take it, and flushMessages later gives
    // 1 to the last message and 0 to the others.
    if (isPaused())
        appendMessage(text, ms, event);
    else
        sendMessage(text, arg, ms, event);
}

void
UT_Performance::appendMessage(const char *text, float ms, const utPerfEvent *event)
{
    unsigned slot = (unsigned)myMsgCount;
    // The three arrays grow together, one slot at a time, so the same index is valid in each of
    // them.
    if (slot >= myMsgTexts.entries())
    {
        myMsgTexts.append(new char[theMessageBlock]);
        myMsgEvents.append(new utPerfEvent());
        myMsgTimes.append(0);
    }

    char *block = myMsgTexts(slot);
    size_t n = text ? std::strlen(text) : 0;
    if (n > (size_t)theMessageBlock - 1)
        n = (size_t)theMessageBlock - 1;
    if (n)
        std::memcpy(block, text, n);
    block[n] = '\0';

    // The record is copied because startEvent reuses the original for the next event at that
    // depth. A slot may also hold an old event, which a plain message must overwrite.
    if (event)
        *myMsgEvents(slot) = *event;
    else
        *myMsgEvents(slot) = utPerfEvent();
    myMsgTimes(slot) = ms;
    ++myMsgCount;
}

void
UT_Performance::flushMessages()
{
    int count = myMsgCount;
    if (isSorted())
    {
        // Larger times move to the front; a negative time blocks swaps
        // across it.
        bool swapped = true;
        // Example: times -1, 2, 5, -1, 9 end as -1, 5, 2, -1, 9. Frame and memory lines carry -1,
        // so events are sorted only between such lines. Equal times are not swapped, which keeps
        // their order and lets the loop end.
        while (swapped)
        {
            swapped = false;
            for (int i = count - 1; i > 0; --i)
            {
                float earlier = myMsgTimes((unsigned)(i - 1));
                float later = myMsgTimes((unsigned)i);
                if (earlier >= 0 && later >= 0 && later > earlier)
                {
                    std::swap(myMsgTexts((unsigned)(i - 1)), myMsgTexts((unsigned)i));
                    std::swap(myMsgEvents((unsigned)(i - 1)), myMsgEvents((unsigned)i));
                    std::swap(myMsgTimes((unsigned)(i - 1)), myMsgTimes((unsigned)i));
                    swapped = true;
                }
            }
        }
    }

    // Held messages go out directly, even while paused.
    for (int i = 0; i < count; ++i)
    {
        sendMessage(myMsgTexts((unsigned)i), i == count - 1 ? 1 : 0,
                    myMsgTimes((unsigned)i), myMsgEvents((unsigned)i));
    }
    // Only the count goes back to zero; the blocks and records stay allocated for the next pause
    // and are freed by clearMessages.
    myMsgCount = 0;
}

void
UT_Performance::clearMessages()
{
    for (unsigned i = 0; i < myMsgTexts.entries(); ++i)
        delete[] myMsgTexts(i);
    for (unsigned i = 0; i < myMsgEvents.entries(); ++i)
        delete myMsgEvents(i);
    myMsgTexts.entries(0);
    myMsgEvents.entries(0);
    myMsgTimes.entries(0);
    myMsgCount = 0;
}

void
UT_Performance::logType(int type)
{
    myLogType = type;
    clearMessages();
}

void
UT_Performance::logPause(int onoff)
{
    setMonitorFlag(MONITOR_PAUSED, onoff != 0);
    // The pause bit is already cleared here, so a message logged by the callback during the flush
    // is sent directly and not added to the list being walked.
    if (!onoff)
        flushMessages();
}

void
UT_Performance::logSorted(int onoff)
{
    setMonitorFlag(MONITOR_SORTED, onoff != 0);
}

const char *
UT_Performance::formatTime(float ms, const char *prefix, const char *suffix)
{
    static char theTime[256];
    double t = roundHundredths(ms);
    if (!prefix)
        prefix = "";
    if (!suffix)
        suffix = "";
    // The test uses the rounded value: 1000.004 becomes 1000.00 and stays in ms, while 1500 prints
    // as 1.50 sec. The text is valid until the next formatTime call.
    if (t > 1000)
        std::snprintf(theTime, sizeof(theTime), "%s %8.2f sec%s", prefix, t / 1000.0, suffix);
    else
        std::snprintf(theTime, sizeof(theTime), "%s %8.2f ms%s ", prefix, t, suffix);
    return theTime;
}

const char *
UT_Performance::formatFrequency(float ms, const char *prefix, const char *suffix)
{
    static char theFrequency[256];
    // A period of 40 ms gives 25.00 Hz, and 0.5 ms gives 2000, printed as 2.00 KHz.
    double f = roundHundredths(1000.0 / (double)ms);
    if (!prefix)
        prefix = "";
    if (!suffix)
        suffix = "";
    if (f > 1000)
        std::snprintf(theFrequency, sizeof(theFrequency), "%s %8.2f KHz%s", prefix,
                      f / 1000.0, suffix);
    else
        std::snprintf(theFrequency, sizeof(theFrequency), "%s %8.2f Hz%s", prefix, f,
                      suffix);
    return theFrequency;
}

void
UT_Performance::notifyFrame()
{
    // Frame notices depend only on the callback being set, not on the log type, the pause or the
    // flags.
    if (myCallback)
        myCallback(1, myCallbackData, nullptr, 0);
}

void
UT_Performance::startFrame(float frame)
{
    char line[64];
    myAccountedTime = 0;
    myCurrentFrame = frame;
    std::snprintf(line, sizeof(line), " Start Frame  %4g:", (double)frame);
    logMessage(line, 1, -1.0f, nullptr);
    myFrameOpen = true;
}

void
UT_Performance::frameStart(float frame)
{
    // A frame that is already open is left alone, so a repeated call keeps the first start time.
    if (!reportingFrames() || myLogType == LOG_OFF || myFrameOpen)
        return;
    now(myFrameStart);
    startFrame(frame);
}

void
UT_Performance::frameComplete(float frame)
{
    if (reportingFrames() && myFrameOpen)
    {
        // Moving the last stop to the end of the frame makes the next outermost event's gap start
        // here instead of inside the finished frame.
        now(myLastStop);
        endFrame(msBetween(myLastStop, myFrameStart));
        logFrameAverage();
    }
    myAccountedTime = 0;
    myFrameRunning = 0;
    myCurrentFrame = frame;
    notifyFrame();
}

void
UT_Performance::frameChange(float frame)
{
    if (reportingFrames())
    {
        // One clock reading both ends the old frame and starts the new one, so no time is lost
        // between them. The first call only starts a frame, as none is running yet.
        struct timeval t;
        now(t);
        float ms = msBetween(t, myFrameStart);
        myFrameStart = t;
        if (myFrameRunning)
        {
            endFrame(ms);
            logFrameAverage();
        }
        myFrameRunning = 1;
        startFrame(frame);
    }
    notifyFrame();
}

float
UT_Performance::elapsedTime(struct timeval *out)
{
    struct timeval t;
    now(t);
    // This also shifts the start of the next outermost event's gap to the moment of this call.
    myLastStop = t;
    if (out)
        *out = t;
    return msBetween(t, myFrameStart);
}

void
UT_Performance::endFrame(float ms)
{
    ++myFrameCount;
    myFrameOpen = false;
    myTotalFrameTime += ms;

    bool show = reportingFrames() && myLogType != LOG_OFF;
    char time_text[256];
    char freq_text[256];
    time_text[0] = freq_text[0] = '\0';
    if (show)
    {
        std::snprintf(time_text, sizeof(time_text), "%s", formatTime(ms, "", ""));
        std::snprintf(freq_text, sizeof(freq_text), "%s", formatFrequency(ms, "", ""));
    }

    char line[640];
    std::snprintf(line, sizeof(line), "   End Frame  %4g: %s %s", (double)myCurrentFrame,
                  time_text, freq_text);
    logMessage(line, 1, -1.0f, nullptr);
    // A 40 ms frame whose events and gaps add up to 33 ms shows 7.00 ms here.
    std::snprintf(line, sizeof(line), "  Unaccounted Time: %s",
                  formatTime(ms - myAccountedTime, "", ""));
    logMessage(line, 1, -1.0f, nullptr);
}

void
UT_Performance::logFrameAverage()
{
    // The average first appears with the third counted frame: 30, 40 and 50 ms add up to 120 and
    // give 40.00 ms and 25.00 Hz.
    if (myFrameCount <= 2 || !reportingFrames())
        return;
    float average = myTotalFrameTime / (float)myFrameCount;
    char time_text[256];
    std::snprintf(time_text, sizeof(time_text), "%s", formatTime(average, "", ""));
    char line[640];
    std::snprintf(line, sizeof(line), "   Average of %4d: %s %s", myFrameCount, time_text,
                  formatFrequency(average, "", ""));
    logMessage(line, 1, -1.0f, nullptr);
}

void
UT_Performance::startMemoryLog()
{
    myMemoryBaseline = UT_ArenaInfo::totalInUse();
}

void
UT_Performance::stopMemoryLog(const char *label)
{
    int64 total = UT_ArenaInfo::totalInUse();
    UT_WorkBuffer line, number;
    line.strcpy(label ? label : "");
    line.append(": Memory Usage Delta: ");
    utPrintableMemory(number, total - myMemoryBaseline);
    line.append(number.buffer());
    line.append(" (");
    utPrintableMemory(number, total);
    line.append(number.buffer());
    line.append(")");
    logMessage(line.buffer(), 1, -1.0f, nullptr);
}

UT_Performance *
UTgetPerformance()
{
    // The object is never deleted, so it stays usable while other static objects are destroyed at
    // exit.
    static UT_Performance *thePerformance = new UT_Performance();
    return thePerformance;
}

void
utPrintableMemory(UT_WorkBuffer &buffer, int64 bytes)
{
    const char *sign = "";
    uint64 v = (uint64)bytes;
    if (bytes < 0)
    {
        // Grouped as its magnitude.
        sign = "-";
        // Negating the unsigned value also works for the lowest int64, whose magnitude does not
        // fit in an int64. For -1234567 the groups are 1, 234 and 567, printed as -1,234,567.
        v = 0 - v;
    }
    const uint64 k = 1000, m = k * k, g = m * k;
    unsigned long long lead;
    if (v >= g)
    {
        lead = v / g;
        buffer.sprintf("%s%llu,%03d,%03d,%03d", sign, lead, (int)(v / m % k),
                       (int)(v / k % k), (int)(v % k));
    }
    else if (v >= m)
        buffer.sprintf("%s%d,%03d,%03d", sign, (int)(v / m), (int)(v / k % k), (int)(v % k));
    else if (v >= k)
        buffer.sprintf("%s%d,%03d", sign, (int)(v / k), (int)(v % k));
    else
        buffer.sprintf("%s%d", sign, (int)v);
}
