#ifndef utPERFEVENT_H
#define utPERFEVENT_H

#include <sys/time.h>

// One timed event of the performance monitor, copied by value. The type
// text is borrowed; name and information are copied (cut at 127 and 511
// characters). A depth of -1 marks a plain message.
class utPerfEvent
{
public:
    utPerfEvent();

    void setType(const char *type) { myType = type; }
    const char *getType() const { return myType; }
    void setName(const char *name);
    const char *getName() const { return myName; }
    void setInfo(const char *info);
    const char *getInfo() const { return myInfo; }

    void setStartTime(const struct timeval &t) { myStart = t; }
    const struct timeval &getStartTime() const { return myStart; }
    // Milliseconds since the previous outermost event stopped.
    void setGap(float ms) { myGap = ms; }
    float getGap() const { return myGap; }
    // Milliseconds spent in events inside this one.
    void setNestedTime(float ms) { myNestedTime = ms; }
    float getNestedTime() const { return myNestedTime; }
    void setCounter(int counter) { myCounter = counter; }
    int getCounter() const { return myCounter; }
    void setDepth(int depth) { myDepth = depth; }
    int getDepth() const { return myDepth; }

    // "<type><indent> <info> (<name>)", the indent depth + 1 blanks (at most
    // 11); without a name "<type><indent> <info>". A static buffer.
    const char *getLabel() const;
    // The formatted time, the counter and the label, then the gap as
    // " (missing ...)" when there is one. A static buffer.
    const char *getExpanded(float ms) const;

private:
    const char *myType;
    struct timeval myStart;
    float myGap;
    float myNestedTime;
    int myCounter;
    int myDepth;
    char myName[128];
    char myInfo[512];
};

#endif
