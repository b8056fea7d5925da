#ifndef HELDPROCESS_H
#define HELDPROCESS_H

// A deliverable started as a user would, but held before it runs: its
// process id is known first (so a test can plant files named after it),
// and its standard input is a pipe the test writes to and closes when it
// likes.  Standard output and error go to files of a scratch directory.

#include "ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace progtest
{

class HeldProcess
{
public:
    HeldProcess() = default;
    ~HeldProcess()
    {
        closeInput();
        if (myGate >= 0)
            ::close(myGate);
        if (myPid > 0)
        {
            ::kill(myPid, SIGKILL);
            int st;
            ::waitpid(myPid, &st, 0);
        }
    }
    HeldProcess(const HeldProcess &) = delete;
    HeldProcess &operator=(const HeldProcess &) = delete;

    // Forks the child, which waits for run() before it becomes the program.
    bool start(const std::vector<std::string> &args, const EnvList &env = EnvList())
    {
        const std::vector<std::string> envtext = environmentWith(env);
        const std::vector<char *> argv = pointersTo(args), envp = pointersTo(envtext);
        const std::string out = myDir.file("stdout"), err = myDir.file("stderr");

        int gate[2], input[2];
        if (::pipe(gate) != 0)
            return false;
        if (::pipe(input) != 0)
        {
            ::close(gate[0]);
            ::close(gate[1]);
            return false;
        }
        myPid = ::fork();
        if (myPid == 0)
        {
            // Only async-signal-safe calls until the program runs.
            ::close(gate[1]);
            ::close(input[1]);
            char c;
            if (::read(gate[0], &c, 1) != 1)
                ::_exit(127);
            ::close(gate[0]);
            ::dup2(input[0], 0);
            ::close(input[0]);
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0)
                ::_exit(127);
            ::dup2(o, 1);
            ::dup2(e, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(gate[0]);
        ::close(input[0]);
        if (myPid < 0)
        {
            ::close(gate[1]);
            ::close(input[1]);
            return false;
        }
        myGate = gate[1];
        myInput = input[1];
        return true;
    }

    pid_t pid() const { return myPid; }

    // Lets the program run.
    void run()
    {
        if (myGate >= 0)
        {
            const char c = 'g';
            (void)!::write(myGate, &c, 1);
            ::close(myGate);
            myGate = -1;
        }
    }

    bool write(const std::string &text)
    {
        return myInput >= 0 && ::write(myInput, text.data(), text.size()) == (ssize_t)text.size();
    }
    void closeInput()
    {
        if (myInput >= 0)
            ::close(myInput);
        myInput = -1;
    }

    void signal(int sig)
    {
        if (myPid > 0)
            ::kill(myPid, sig);
    }

    // The exit status (128 + signal for a signal) once the process ended
    // within ms, else -1.
    int wait(int ms = 20000)
    {
        if (myPid <= 0)
            return myStatus;
        const auto t0 = std::chrono::steady_clock::now();
        for (;;)
        {
            int st = 0;
            if (::waitpid(myPid, &st, WNOHANG) == myPid)
            {
                myPid = -1;
                myStatus = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return myStatus;
            }
            if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string out() const { return readFile(myDir.file("stdout")); }
    std::string err() const { return readFile(myDir.file("stderr")); }

private:
    ScratchDir myDir;
    pid_t myPid = -1;
    int myGate = -1;
    int myInput = -1;
    int myStatus = -1;
};

// Waits up to ms for a file whose name starts with prefix to appear in dir;
// its path, or "" when none came.
inline std::string
waitForFile(const std::string &dir, const std::string &prefix, int ms = 20000)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (;;)
    {
        std::error_code ec;
        for (const auto &e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().filename().string().rfind(prefix, 0) == 0)
                return e.path().string();
        if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
            return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The names in dir, sorted.
inline std::vector<std::string>
filesIn(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace progtest

#endif
