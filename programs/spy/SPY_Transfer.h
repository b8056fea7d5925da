/*
 * Declares the commands that copy, move and remove files and manage the take buffer, built on
 * transfer() and removeOne().
 */
#ifndef SPY_TRANSFER_H
#define SPY_TRANSFER_H

#include <string>

class SPY_App;

// Copying, moving and removing entries, and the take buffer.
class SPY_Transfer
{
public:
    enum Operation { COPY, MOVE, TAKE, PUT };
    // GO also covers the case where nothing is in the way and no question was asked.
    enum Answer { NO, ABORT, GO };
    enum Removal { REMOVED, FAILED_COMMAND, FAILED };
    // Bits, since a batch can finish some files and then be aborted: 1 | 2 = 3.
    enum { DONE = 1, STOPPED = 2 };

    explicit SPY_Transfer(SPY_App &app);

    // Bit DONE: something was transferred; STOPPED: aborted.
    int transfer(const char *verb, const char *tool, Operation op,
                 const char *destination, const char *explicitEntry);
    Answer overwriteCheck(const char *target, const char *source,
                          bool destIsDir, Operation op);
    Removal removeOne(const char *name);

    void copy();
    void move();
    void take();
    void drop();
    void inventory();
    void empty();
    void remove();

private:
    int runTool(const char *tool, const char *source, const char *dest);

    SPY_App &myApp;
};

#endif
