#include "HOST_CommandPort.h"

#include "UT_NetSocket.h"

#include <cstring>

namespace
{

// Per read of a connection that went quiet.
const int theReadTimeoutMs = 5000;

} // namespace

HOST_CommandPort::HOST_CommandPort() : myServer(nullptr), myCount(0)
{
}

HOST_CommandPort::~HOST_CommandPort()
{
    close();
}

bool
HOST_CommandPort::open(int port, const char *bind_address)
{
    close();
    UT_NetSocket *server = UT_NetSocket::newSocket(port, true, bind_address);
    if (!server || !server->isValid())
    {
        delete server;
        return false;
    }
    myServer = server;
    return true;
}

void
HOST_CommandPort::close()
{
    delete myServer;
    myServer = nullptr;
}

int
HOST_CommandPort::getPort() const
{
    return myServer ? myServer->getPort() : -1;
}

bool
HOST_CommandPort::serveOne(int timeout_ms)
{
    if (!myServer)
        return false;
    if (timeout_ms >= 0 && myServer->dataAvailable(timeout_ms) != 1)
        return false;
    int status = 0;
    UT_NetSocket *conn = myServer->accept(true, status);
    if (!conn)
        return false;

    // The command: everything up to its NUL, or to the client's close.
    UT_WorkBuffer command;
    char chunk[4096];
    bool complete = false;
    for (;;)
    {
        int count = 0;
        int rc = conn->read(chunk, (int)sizeof(chunk), count, theReadTimeoutMs);
        if (rc != 0 || count <= 0)
        {
            complete = rc == 0 && count == 0;
            break;
        }
        const char *nul = (const char *)std::memchr(chunk, '\0', (size_t)count);
        int take = nul ? (int)(nul - chunk) : count;
        if (command.length() + take > MAX_COMMAND)
            break;
        command.append(chunk, take);
        if (nul)
        {
            complete = true;
            break;
        }
    }
    if (complete)
    {
        UT_WorkBuffer reply;
        runCommand(command.buffer(), reply);
        int sent = 0;
        conn->write(reply.buffer(), reply.length(), sent);
        ++myCount;
    }
    conn->close();
    delete conn;
    return complete;
}

int
HOST_CommandPort::serve(int count, int timeout_ms)
{
    int served = 0;
    while (served < count && serveOne(timeout_ms))
        ++served;
    return served;
}

void
HOST_CommandPort::runCommand(const char *command, UT_WorkBuffer &reply)
{
    reply.clear();
    while (*command == ' ' || *command == '\t')
        ++command;
    if (!*command)
        return;
    size_t word = std::strcspn(command, " \t");
    if (word == 4 && std::strncmp(command, "echo", 4) == 0)
    {
        const char *rest = command + 4;
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        reply.append(rest);
        reply.append('\n');
        return;
    }
    reply.append("Unknown command: ");
    reply.append(command, (int)word);
    reply.append('\n');
}
