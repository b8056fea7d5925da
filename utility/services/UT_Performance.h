#ifndef UT_PERFORMANCE_H
#define UT_PERFORMANCE_H

#include "SYS_Types.h"
#include "UT_FloatArray.h"
#include "UT_PtrArray.h"

#include <sys/time.h>

class UT_WorkBuffer;
class utPerfEvent;

// Receives the monitor's output: kind 0 with a message and its argument,
// kind 1 with a null text after a frame change or completion.
typedef void (*UT_PerfCallback)(int kind, void *data, const char *text, int arg);

// Process-wide profiler for interactive use: nested timed events (each
// reports its own time, without that of the events inside it), frame times
// with a running average, memory deltas and copies of error messages. Output
// goes to a callback or to standard output, and can be held (paused) and
// released later, optionally sorted by time. Times are milliseconds.
// No locks: one thread at a time.
class UT_Performance
{
public:
    // Log types.
    enum
    {
        LOG_OFF = 0,
        LOG_CALLBACK = 1,
        LOG_STDOUT = 2
    };
    // Bits of the monitor flags.
    enum
    {
        MONITOR_ON = 0x01,
        MONITOR_PAUSED = 0x08,
        MONITOR_SORTED = 0x10,
        MONITOR_COOK_EVENTS = 0x20
    };
    // Bits of the report flags.
    enum
    {
        REPORT_OBJECT_EVENTS = 0x01,
        REPORT_FRAMES = 0x02,
        REPORT_ERRORS = 0x08,
        REPORT_SOLVER_EVENTS = 0x10
    };

    UT_Performance();
    ~UT_Performance();

    UT_Performance(const UT_Performance &) = delete;
    UT_Performance &operator=(const UT_Performance &) = delete;

    // Events. The type text is borrowed and must outlive the event.
    void startEvent(const char *type, const char *name, const char *info, int counter);
    // The own time of the innermost open event; with log set it is logged.
    // With nothing open: a message on standard error, and 0.
    float stopEvent(int log = 1);
    int getEventDepth() const { return myEventDepth; }
    // Deletes the stored events; nothing is open afterwards.
    void clearEvents();

    // Sends a message (held while paused). With an event of depth 0 or more
    // the line is the event's expanded form for the time.
    void logMessage(const char *text, int arg, float ms, const utPerfEvent *event);
    // Holds a message: the text cut at 1023 characters, a copy of the event.
    void appendMessage(const char *text, float ms, const utPerfEvent *event);
    // Sends the held messages (sorted when asked), the last with argument 1.
    void flushMessages();
    void clearMessages();
    int getHeldMessageCount() const { return myMsgCount; }

    // Sets the log type and drops the held messages.
    void logType(int type);
    int getLogType() const { return myLogType; }
    // Clearing the pause sends the held messages.
    void logPause(int onoff);
    void logSorted(int onoff);

    void setCallback(UT_PerfCallback callback, void *data)
    {
        myCallback = callback;
        myCallbackData = data;
    }

    // Monitor flags.
    uint8 getMonitorFlags() const { return myMonitorFlags; }
    void setMonitorFlag(uint8 bit, bool onoff);
    bool isMonitorOn() const { return (myMonitorFlags & MONITOR_ON) != 0; }
    void setMonitorOn(bool onoff) { setMonitorFlag(MONITOR_ON, onoff); }
    bool isPaused() const { return (myMonitorFlags & MONITOR_PAUSED) != 0; }
    bool isSorted() const { return (myMonitorFlags & MONITOR_SORTED) != 0; }
    // The monitor is on and cook events are recorded.
    bool isRecordingCookEvents() const
    {
        return (myMonitorFlags & (MONITOR_ON | MONITOR_COOK_EVENTS)) ==
               (MONITOR_ON | MONITOR_COOK_EVENTS);
    }
    // Cook events are recorded and solver events reported.
    bool isRecordingSolverEvents() const
    {
        return isRecordingCookEvents() && getReportFlag(REPORT_SOLVER_EVENTS);
    }

    // Report flags.
    uint8 getReportFlags() const { return myReportFlags; }
    bool getReportFlag(uint8 bit) const { return (myReportFlags & bit) != 0; }
    void setReportFlag(uint8 bit, bool onoff);
    bool getReportFrames() const { return getReportFlag(REPORT_FRAMES); }
    // The error manager copies errors here when this is true.
    bool isReportingErrors() const
    {
        return isMonitorOn() && myLogType != LOG_OFF && getReportFlag(REPORT_ERRORS);
    }

    // Frames.
    void startFrame(float frame);
    void frameStart(float frame);
    void frameComplete(float frame);
    void frameChange(float frame);
    void endFrame(float ms);
    void logFrameAverage();
    // Now, also kept as the last event stop; returns ms since the frame start.
    float elapsedTime(struct timeval *now);
    int getFramesCounted() const { return myFrameCount; }
    float getCurrentFrame() const { return myCurrentFrame; }

    // Memory use relative to a baseline.
    void startMemoryLog();
    void stopMemoryLog(const char *label);

    // Milliseconds to the nearest 0.01: "<prefix> %8.2f ms<suffix> ", or
    // seconds "<prefix> %8.2f sec<suffix>" above 1000. A static buffer.
    static const char *formatTime(float ms, const char *prefix, const char *suffix);
    // The frequency of a period in ms, as Hz or (above 1000) KHz. A second
    // static buffer.
    static const char *formatFrequency(float ms, const char *prefix, const char *suffix);

private:
    void sendMessage(const char *text, int arg, float ms, const utPerfEvent *event);
    void notifyFrame();
    bool reportingFrames() const { return isMonitorOn() && getReportFrames(); }

    int myLogType;
    int myFrameRunning;
    uint8 myMonitorFlags;
    uint8 myReportFlags;

    UT_PtrArray<char *> myMsgTexts;
    UT_PtrArray<utPerfEvent *> myMsgEvents;
    UT_FloatArray myMsgTimes;
    int myMsgCount;

    UT_PerfCallback myCallback;
    void *myCallbackData;

    float myAccountedTime;
    struct timeval myLastStop;
    int myFrameCount;
    float myTotalFrameTime;

    int64 myMemoryBaseline;

    UT_PtrArray<utPerfEvent *> myEvents;
    int myEventDepth;

    float myCurrentFrame;
    struct timeval myFrameStart;
    bool myFrameOpen;
};

// The process-wide monitor, made on first use.
UT_Performance *UTgetPerformance();

// The byte count with commas between groups of three digits.
void utPrintableMemory(UT_WorkBuffer &buffer, int64 bytes);

#endif
