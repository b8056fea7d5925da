#ifndef HOST_PROGRESSBLOCK_H
#define HOST_PROGRESSBLOCK_H

// The host's side of the progress dialog: the 272-byte System V block
// keyed by the host's process id (mode 0600, host byte order; layout in
// programs/companions/popdialog/Popdialog.h), the dialog program started
// with a title and that id, the progress written as the work runs and the
// control word read back.  end() (and the destructor) stops the dialog
// with SIGTERM, reaps it and removes the block.

#include "SYS_Types.h"

#include <sys/types.h>

#include <string>
#include <vector>

class HOST_ProgressBlock
{
public:
    enum
    {
        SIZE = 272,
        TEXT_SIZE = 128
    };
    enum
    {
        CONTROL_RUN = 0,
        CONTROL_INTERRUPT = 1,
        CONTROL_PAUSED = 2
    };

    HOST_ProgressBlock();
    ~HOST_ProgressBlock();
    HOST_ProgressBlock(const HOST_ProgressBlock &) = delete;
    HOST_ProgressBlock &operator=(const HOST_ProgressBlock &) = delete;

    // Creates the zeroed block for key (the process id unless given);
    // false with the reason in getError when it exists or cannot be made.
    bool create(int key = -1);
    // Starts program [options] title key; false when it cannot run.
    bool startDialog(const std::string &program, const std::string &title,
                     const std::vector<std::string> &options = std::vector<std::string>());
    // Stops the dialog (SIGTERM, waits up to two seconds, then SIGKILL)
    // and removes the block.
    void end();

    bool isCreated() const { return myAddress != nullptr; }
    int getKey() const { return myKey; }
    pid_t getDialogPid() const { return myDialog; }
    const std::string &getError() const { return myError; }

    void setProgress(float fraction);
    void setSecondProgress(float fraction);
    // Texts are cut to 127 bytes.
    void setText(const char *text);
    // Also marks the second text valid.
    void setSecondText(const char *text);
    int32 getControl() const;

private:
    void putText(int offset, const char *text);

    std::string myError;
    unsigned char *myAddress;
    int myId;
    int myKey;
    pid_t myDialog;
};

#endif
