#include "PORT_Client.h"

#include "UT_Args.h"
#include "UT_Exit.h"
#include "UT_IStream.h"
#include "UT_NetSocket.h"
#include "UT_SysMisc.h"
#include "UT_WorkBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

const char *const theUsageLines[] = {
    "Where port_number is the number of a port which was opened in",
    "Corvane by running the openport command.  The port number must",
    "be a positive integer.",
    "",
    "When a command is specified, the single command will be sent to",
    "the Corvane which has the port open.  The output of the command",
    "will be sent to stdout.  When no command is specified, commands",
    "are read from stdin and sent to Corvane.  The output of each",
    "command is sent to stdout at the completion of the command.",
    "",
    "If the -c option is specified, then after getting the return",
    "value from the corscript command, a test will be done to ensure",
    "that Corvane is still running and that the requested port number",
    "is still open.  Otherwise an error message is displayed.",
    "",
    "If the -h option specifies the host machine where Corvane isrunning.  If -h is not given, the local host will be used.",
    "The port must have been opened with an ip mask other than +.+.+.+",
    "to be able to connect to a remote machine.",
};

const char *const theConnectFailure = "Unable to connect to Corvane port %d.\n";

void
writeReply(const UT_WorkBuffer &reply)
{
    std::fwrite(reply.buffer(), 1, (size_t)reply.length(), stdout);
    std::fflush(stdout);
}

// One exchange; on failure its message goes to standard error.
bool
exchange(const char *program, int port, const char *command, UT_WorkBuffer &reply,
         const char *host, const char *failure)
{
    int status = 0;
    if (UT_NetSocket::sendCommandAndGetResult(port, command, reply, host, true, &status))
        return true;
    if (status == UT_NetSocket::UT_REPLY_TOO_LONG)
        std::fprintf(stderr,
                     "%s: the reply from Corvane port %d is longer than %d bytes "
                     "(CORVANE_COMMAND_REPLY_MAX)\n",
                     program, port, UT_NetSocket::replyLimit());
    else
        std::fprintf(stderr, failure, port);
    return false;
}

} // namespace

void
PORT_Client::usage(const char *program, FILE *out)
{
    std::fprintf(out, "Usage: %s [-c] [-h host] port_number [command]\n\n", program);
    for (const char *line : theUsageLines)
        std::fprintf(out, "%s\n", line);
}

int
PORT_Client::run(int argc, char *argv[])
{
    raiseStackLimit();
    const char *program = argc > 0 && argv[0] ? argv[0] : "portcmd";
    // -h names the host: help is --help alone.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
    {
        usage(program, stdout);
        return UT_Exit::checkStandardOutput("portcmd", 0);
    }
    UT_Args args;
    args.initialize(argc, argv);
    args.stripOptions("ch:");

    int port = 0;
    if (args.getArgc() >= 2)
        port = (int)std::strtol(args(1), nullptr, 10);
    if (args.getArgc() < 2 || port <= 0)
    {
        usage(program);
        return 1;
    }
    const char *host = args.optionGiven('h') ? args.optionValue('h', 0) : nullptr;

    UT_WorkBuffer reply;
    if (args.getArgc() == 2)
    {
        UT_IStream in(stdin, UT_ISTREAM_ASCII);
        UT_WorkBuffer line;
        while (in.getLine(line))
        {
            if (!exchange(program, port, line.buffer(), reply, host, theConnectFailure))
                return 1;
            writeReply(reply);
        }
    }
    else
    {
        UT_WorkBuffer command;
        command.append(args(2));
        for (int i = 3; i < args.getArgc(); ++i)
        {
            command.append(' ');
            command.append(args(i));
        }
        if (!exchange(program, port, command.buffer(), reply, host, theConnectFailure))
            return 1;
        writeReply(reply);
    }

    if (args.optionGiven('c') &&
        !exchange(program, port, "", reply, host, "Corvane port %d was closed.\n"))
        return 1;
    return 0;
}
