/*
 * Spawns a child program with its three standard streams tied to files, then reads those files
 * back as strings. run() is the one-call path: it starts a Process, waits for it and packs the
 * status and both outputs into a Result. A Process owns its ScratchDir, so its output must be read
 * before it is destroyed. start() comes before wait(), and out() and err() return whatever the
 * child has written so far.
 */
#ifndef PROGRAMRUN_H
#define PROGRAMRUN_H

// Runs a deliverable as a user would: arguments, standard input from a
// text, standard output and error captured in files of a scratch directory,
// extra environment variables.  A process can be waited for with a bound.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char **environ;

namespace progtest
{

// A file that cannot be opened reads as an empty string, just like an empty file.
inline std::string
readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void
writeFile(const std::string &path, const std::string &data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// A scratch directory removed with its contents at the end.
class ScratchDir
{
public:
    ScratchDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "corvane-prog-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable, null-ended
        // copy.
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        // On failure myPath stays empty, which the destructor takes as nothing to remove.
        if (::mkdtemp(buf.data()))
            myPath = buf.data();
    }
    ~ScratchDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!myPath.empty())
            std::filesystem::remove_all(myPath, ec);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return myPath; }
    std::string file(const std::string &name) const { return myPath + "/" + name; }

private:
    std::string myPath;
};

typedef std::vector<std::pair<std::string, std::string>> EnvList;

// This process's environment with the given variables set over it.
inline std::vector<std::string>
environmentWith(const EnvList &env)
{
    std::vector<std::string> envtext;
    for (char **e = environ; *e; ++e)
    {
        // The comparison includes the '=', so setting PATH does not drop an inherited PATHEXT.
        bool replaced = false;
        for (const auto &kv : env)
            if (std::strncmp(*e, (kv.first + "=").c_str(), kv.first.size() + 1) == 0)
                replaced = true;
        if (!replaced)
            envtext.push_back(*e);
    }
    for (const auto &kv : env)
        envtext.push_back(kv.first + "=" + kv.second);
    return envtext;
}

// A null-ended array of the strings, for exec and spawn.
inline std::vector<char *>
pointersTo(const std::vector<std::string> &words)
{
    // The pointers borrow the strings' own buffers, so words must outlive the result and stay
    // unchanged.
    std::vector<char *> p;
    for (const auto &w : words)
        p.push_back(const_cast<char *>(w.c_str()));
    p.push_back(nullptr);
    return p;
}

// Holds one child at a time: myPid is positive from a successful start() until wait() reaps the
// child, and -1 otherwise.
class Process
{
public:
    Process() = default;
    ~Process()
    {
        // A child still held is killed and reaped before the members go, so it has ended when
        // myDir is removed.
        if (myPid > 0)
        {
            ::kill(myPid, SIGKILL);
            int st;
            ::waitpid(myPid, &st, 0);
        }
    }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // Standard output goes to path (say /dev/full) instead of being kept.
    void setStdout(const std::string &path) { myStdout = path; }

    // Starts the program with env's variables set (replacing the same names).
    bool start(const std::vector<std::string> &args, const std::string &input,
               const EnvList &env = EnvList())
    {
        // The whole input is in a file before the child starts, so no pipe can fill up and block
        // either side, and the child meets end of file after the text.
        writeFile(myDir.file("stdin"), input);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, myDir.file("stdin").c_str(), O_RDONLY, 0);
        // With setStdout() in use the scratch file is not opened here, so out() does not see that
        // output.
        posix_spawn_file_actions_addopen(&fa, 1,
                                         myStdout.empty() ? myDir.file("stdout").c_str()
                                                          : myStdout.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, myDir.file("stderr").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::vector<std::string> envtext = environmentWith(env);
        // posix_spawn does not search PATH, so args[0] must be a path to the program.
        const std::vector<char *> argv = pointersTo(args), envp = pointersTo(envtext);
        int rc = posix_spawn(&myPid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        // The pid is unspecified after a failed spawn; -1 keeps wait() and the destructor away
        // from it.
        if (rc != 0)
            myPid = -1;
        return rc == 0;
    }

    // The exit status (128 + signal for a signal) once the process ended
    // within ms, else -1.
    int wait(int ms = 20000)
    {
        // Once the child is reaped, further calls return the same stored status.
        if (myPid <= 0)
            return myStatus;
        auto t0 = std::chrono::steady_clock::now();
        for (;;)
        {
            int st = 0;
            pid_t r = ::waitpid(myPid, &st, WNOHANG);
            if (r == myPid)
            {
                myPid = -1;
                // An exit code of 3 gives 3; death by SIGKILL (9) gives 137.
                myStatus = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return myStatus;
            }
            // On timeout the child runs on and myPid stays set, so wait() can be called again. The
            // test follows waitpid, so even ms = 0 polls once.
            if (std::chrono::steady_clock::now() - t0 > std::chrono::milliseconds(ms))
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void signal(int sig)
    {
        // Without this guard a pid of -1 would make kill signal every process the user may signal.
        if (myPid > 0)
            ::kill(myPid, sig);
    }
    pid_t pid() const { return myPid; }
    std::string out() const { return readFile(myDir.file("stdout")); }
    std::string err() const { return readFile(myDir.file("stderr")); }

private:
    ScratchDir myDir;
    std::string myStdout;
    pid_t myPid = -1;
    int myStatus = -1;
};

// A status of -1 means the program did not start or did not end in time; err is "spawn failed" in
// the first case.
struct Result
{
    int status;
    std::string out;
    std::string err;
};

inline Result
run(const std::vector<std::string> &args, const std::string &input = std::string(),
    const EnvList &env = EnvList(), const std::string &stdoutPath = std::string())
{
    Process p;
    p.setStdout(stdoutPath);
    if (!p.start(args, input, env))
        return Result{-1, "", "spawn failed"};
    // After a timeout the output so far is still returned, and p's destructor kills the child.
    int st = p.wait();
    return Result{st, p.out(), p.err()};
}

} // namespace progtest

#endif
