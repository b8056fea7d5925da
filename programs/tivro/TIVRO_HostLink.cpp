/*
 * Keeps one process-wide host port and sends text commands to it. setHostPort changes the port,
 * and sendHostCommand reads it for each exchange.
 */
#include "TIVRO_HostLink.h"

#include "UT_Exit.h"
#include "UT_NetSocket.h"
#include "UT_WorkBuffer.h"

#include <cstdio>

namespace
{
int theHostPort = -1;
} // namespace

int
TIVRO_HostLink::getHostPort()
{
    return theHostPort;
}

bool
TIVRO_HostLink::sendHostCommand(const char *command)
{
    if (theHostPort < 1 || !command)
        return false;
    UT_WorkBuffer reply;
    return UT_NetSocket::nonBlockingSendCommandAndGetResult(theHostPort, command, reply, nullptr,
                                                            true);
}

void
TIVRO_HostLink::setHostPort(int port)
{
    if (port != -1 && (port < 1 || port > 65535))
        return;
    // The old port is told before theHostPort changes, since sendHostCommand uses the stored port.
    // Going from 5000 to 6000 sends "closeport 5000" to 5000; setting 5000 again sends nothing.
    if (theHostPort != -1 && theHostPort != port)
    {
        char cmd[32];
        std::snprintf(cmd, sizeof(cmd), "closeport %d", theHostPort);
        sendHostCommand(cmd);
    }
    theHostPort = port;
    if (port != -1)
        UT_Exit::addExitCallback(exitCallback, nullptr);
}

// Forgetting the port is what sends "closeport". A second run finds -1 and sends nothing.
void
TIVRO_HostLink::exitCallback(void *)
{
    setHostPort(-1);
}

bool
TIVRO_HostLink::setHostFrame(int frame, std::string &message, std::string &detail)
{
    message = "Cannot set frame in Corvane.";
    if (theHostPort == -1)
    {
        detail = "Tivro was not launched from Corvane.";
        return false;
    }
    char cmd[32];
    std::snprintf(cmd, sizeof(cmd), "fcur %d", frame);
    if (sendHostCommand(cmd))
        return true;
    detail = "Unable to connect to Corvane.";
    return false;
}
