/*
 * Shares a small block of memory with a separate dialog process: progress and texts go out through
 * it and a control word comes back. create comes first, since startDialog passes the block's key
 * to the program and refuses to run without a block. The setters do nothing while no block is
 * attached. end stops the dialog before it takes the block away, and the members it resets let
 * create run again on the same object.
 */
#include "HOST_ProgressBlock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace
{
// Four 4-byte words are followed by two texts of TEXT_SIZE bytes: 16 + 128 = 144 and 144 + 128 =
// 272, which is SIZE.
enum
{
    CONTROL_OFFSET = 0,
    PROGRESS_OFFSET = 4,
    SECOND_PROGRESS_OFFSET = 8,
    SECOND_FLAG_OFFSET = 12,
    TEXT_OFFSET = 16,
    SECOND_TEXT_OFFSET = 144
};
} // namespace

HOST_ProgressBlock::HOST_ProgressBlock() : myAddress(nullptr), myId(-1), myKey(-1), myDialog(-1)
{
}

HOST_ProgressBlock::~HOST_ProgressBlock()
{
    end();
}

bool
HOST_ProgressBlock::create(int key)
{
    if (myAddress)
    {
        myError = "the progress block exists already";
        return false;
    }
    myKey = key < 0 ? int(::getpid()) : key;
    // IPC_EXCL makes this fail when the key is already in use, so the memset below cannot wipe a
    // block that somebody else made.
    myId = ::shmget(key_t(myKey), SIZE, 0600 | IPC_CREAT | IPC_EXCL);
    if (myId < 0)
    {
        myError = std::string("cannot make the progress block: ") + std::strerror(errno);
        return false;
    }
    void *addr = ::shmat(myId, nullptr, 0);
    if (addr == (void *)-1)
    {
        myError = std::string("cannot attach the progress block: ") + std::strerror(errno);
        ::shmctl(myId, IPC_RMID, nullptr);
        myId = -1;
        return false;
    }
    myAddress = static_cast<unsigned char *>(addr);
    std::memset(myAddress, 0, SIZE);
    return true;
}

bool
HOST_ProgressBlock::startDialog(const std::string &program, const std::string &title,
                                const std::vector<std::string> &options)
{
    if (!myAddress || myDialog > 0)
    {
        myError = "no progress block for the dialog";
        return false;
    }
    std::vector<std::string> args;
    args.push_back(program);
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(title);
    args.push_back(std::to_string(myKey));
    // argv holds pointers into the strings of args, so args must be complete by now; a later
    // push_back could move them.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawnp returns the error number itself, so rc and not errno goes to strerror.
    if (rc != 0)
    {
        myError = "cannot start " + program + ": " + std::strerror(rc);
        return false;
    }
    myDialog = pid;
    return true;
}

void
HOST_ProgressBlock::end()
{
    if (myDialog > 0)
    {
        ::kill(myDialog, SIGTERM);
        int st = 0;
        bool reaped = false;
        // 200 tries 10 ms apart make the two seconds. ECHILD counts as reaped because there is no
        // child left to wait for.
        for (int i = 0; i < 200 && !reaped; ++i)
        {
            const pid_t r = ::waitpid(myDialog, &st, WNOHANG);
            reaped = r == myDialog || (r < 0 && errno == ECHILD);
            if (!reaped)
                ::usleep(10000);
        }
        if (!reaped)
        {
            ::kill(myDialog, SIGKILL);
            ::waitpid(myDialog, &st, 0);
        }
        myDialog = -1;
    }
    if (myAddress)
    {
        ::shmdt(myAddress);
        myAddress = nullptr;
    }
    if (myId >= 0)
    {
        ::shmctl(myId, IPC_RMID, nullptr);
        myId = -1;
    }
}

void
HOST_ProgressBlock::setProgress(float fraction)
{
    if (myAddress)
        std::memcpy(myAddress + PROGRESS_OFFSET, &fraction, sizeof(fraction));
}

void
HOST_ProgressBlock::setSecondProgress(float fraction)
{
    if (myAddress)
        std::memcpy(myAddress + SECOND_PROGRESS_OFFSET, &fraction, sizeof(fraction));
}

void
HOST_ProgressBlock::putText(int offset, const char *text)
{
    char buf[TEXT_SIZE];
    // Clearing the whole buffer leaves a terminator after the at most 127 copied bytes and wipes
    // the tail of a longer earlier text.
    std::memset(buf, 0, sizeof(buf));
    if (text)
        std::strncpy(buf, text, TEXT_SIZE - 1);
    std::memcpy(myAddress + offset, buf, TEXT_SIZE);
}

void
HOST_ProgressBlock::setText(const char *text)
{
    if (myAddress)
        putText(TEXT_OFFSET, text);
}

void
HOST_ProgressBlock::setSecondText(const char *text)
{
    if (!myAddress)
        return;
    putText(SECOND_TEXT_OFFSET, text);
    const int32 valid = 2;
    std::memcpy(myAddress + SECOND_FLAG_OFFSET, &valid, sizeof(valid));
}

int32
HOST_ProgressBlock::getControl() const
{
    // Without a block the answer is 0, the same as CONTROL_RUN.
    int32 word = 0;
    if (myAddress)
        std::memcpy(&word, myAddress + CONTROL_OFFSET, sizeof(word));
    return word;
}
