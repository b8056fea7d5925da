// portcmd reading commands of arbitrary bytes from its standard input, sent
// to a command port served in this process.  Every line (its newline and a
// carriage return before it dropped) must arrive as one command, in order,
// up to the first NUL, and the run must end with status 0.

#include "PORT_Client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Server
{
    int listener = -1;
    int port = 0;
    std::mutex lock;
    std::vector<std::string> commands;

    Server()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        // The client maps ports below 10000 up; the kernel's ephemeral
        // ports lie above.
        if (::bind(listener, (sockaddr *)&a, sizeof(a)) != 0 || ::listen(listener, 64) != 0 ||
            ::getsockname(listener, (sockaddr *)&a, &len) != 0)
            std::abort();
        port = ntohs(a.sin_port);
        if (port < 10000)
            std::abort();
        std::thread([this] { serve(); }).detach();
    }

    // Each connection: the command up to its NUL, then the reply "ok\n".
    void serve()
    {
        for (;;)
        {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string cmd;
            char c;
            while (::read(fd, &c, 1) == 1 && c != '\0')
                cmd += c;
            {
                std::lock_guard<std::mutex> g(lock);
                commands.push_back(cmd);
            }
            ssize_t n = ::write(fd, "ok\n", 3);
            (void)n;
            ::close(fd);
        }
    }
};
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Server server;
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    std::string text((const char *)data, size);
    // A connection a line: keep the runs short.
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (lines > 32 || size > 65536)
        return 0;

    std::vector<std::string> expected;
    for (size_t at = 0; at < text.size();)
    {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        expected.push_back(line.substr(0, line.find('\0')));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }

    char path[] = "/tmp/fuzz_portcmd_stdinXXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return 0;
    bool written = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
    ::close(fd);
    if (!written || !std::freopen(path, "r", stdin))
    {
        ::unlink(path);
        return 0;
    }
    {
        std::lock_guard<std::mutex> g(server.lock);
        server.commands.clear();
    }
    std::string port = std::to_string(server.port);
    char prog[] = "portcmd";
    std::vector<char *> argv{prog, &port[0], nullptr};
    PORT_Client client;
    const int status = client.run(2, argv.data());
    ::unlink(path);
    if (status != 0)
        std::abort();
    std::lock_guard<std::mutex> g(server.lock);
    if (server.commands != expected)
        std::abort();
    return 0;
}
