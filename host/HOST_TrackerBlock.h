#ifndef HOST_TRACKERBLOCK_H
#define HOST_TRACKERBLOCK_H

// The host application's reader of the tracker block: the 4096-byte System
// V segment a tracker relay fills (host byte order: lock word at 0, frame
// number at 20, 192 float32 channel values at 480), keyed by ftok of the
// relay's key file with project number 0.  Reads hold the block's lock.

#include "SYS_Types.h"

class HOST_TrackerBlock
{
public:
    enum { SIZE = 4096, FRAME_OFFSET = 20, VALUES_OFFSET = 480, NUM_VALUES = 192 };

    HOST_TrackerBlock();
    // Detaches; removes the segment when this object created it.
    ~HOST_TrackerBlock();

    HOST_TrackerBlock(const HOST_TrackerBlock &) = delete;
    HOST_TrackerBlock &operator=(const HOST_TrackerBlock &) = delete;

    // The key of a key file, or -1 when it cannot be made.
    static int keyForFile(const char *path);

    // Attaches the existing segment of key; false when there is none or it
    // is smaller than SIZE.
    bool attach(int key);
    // Creates a zeroed segment of SIZE bytes for key (mode 0600) and
    // attaches it; false when one exists already.
    bool create(int key);
    void detach();
    bool isAttached() const { return myAddress != nullptr; }

    // The frame number and the values, read under the block's lock; false
    // when not attached or the lock stayed held for lock_wait_ms.
    bool read(int32 &frame, float values[NUM_VALUES], int lock_wait_ms = 2000) const;

private:
    unsigned char *myAddress;
    int myId;
    bool myCreated;
};

#endif
