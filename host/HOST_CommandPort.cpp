/*
 * Takes one connection at a time from a listening socket, gathers its command text and sends back
 * the text that running it produced. serveOne drives the path: it collects the bytes, passes them
 * to the virtual runCommand and owns the connection until it is deleted. runCommand unpacks a
 * document through parseDocument or hands a plain command to runLine, which picks the handler by
 * the first word. Handlers report failures as reply text, not as return values. open must succeed
 * before serveOne can answer.
 */
#include "HOST_CommandPort.h"

#include "UT_NetSocket.h"

#include <FS_IndexFile.h>
#include <FS_Writer.h>
#include <OP_OTLLibrary.h>

#include <cstring>
#include <ostream>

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
    // The old server is deleted before the new one is made, so a failed open leaves the port
    // closed, not on its former server.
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
    // Deleting null does nothing, so close may be repeated; isOpen and getPort test the reset
    // pointer.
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
            // Reading no bytes without an error ends the command just as a NUL does. After an
            // error complete stays false and the partial text is not run.
            complete = rc == 0 && count == 0;
            break;
        }
        const char *nul = (const char *)std::memchr(chunk, '\0', (size_t)count);
        // Bytes after the NUL are dropped: in the 10 bytes "echo hi", NUL, "xx" the NUL is at
        // offset 7, so take is 7.
        int take = nul ? (int)(nul - chunk) : count;
        // Tested before appending, so a command of exactly MAX_COMMAND bytes still passes. Leaving
        // here keeps complete false, and the client gets no reply.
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
    // A connection dropped before its command was complete ends the loop too, not just a timeout.
    while (served < count && serveOne(timeout_ms))
        ++served;
    return served;
}

void
HOST_CommandPort::runCommand(const char *command, UT_WorkBuffer &reply)
{
    reply.clear();
    const char *start = command;
    while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
        ++start;
    if (std::strncmp(start, "<?xml", 5) != 0)
    {
        runLine(command, reply);
        return;
    }
    std::string tag, body, error;
    if (!parseDocument(command, tag, body, error))
    {
        reply.append("Bad command document: ");
        reply.append(error.c_str());
        reply.append('\n');
        return;
    }
    if (tag == "python_expression")
        reply.append(body.data(), (int)body.size());
    else if (tag == "corscript")
    {
        // one command per line; a line break inside double quotes belongs
        // to its word
        size_t start = 0;
        bool quoted = false;
        // i runs one past the last character so that a final line without a line break is run too.
        // For "echo a", a line break and "echo b", the lines are characters 0 to 5 and 7 to 12,
        // and the reply is a and b on lines of their own.
        for (size_t i = 0; i <= body.size(); ++i)
        {
            if (i < body.size())
            {
                const char c = body[i];
                // An escaped character cannot close the quotes. splitWords reads it the same way,
                // so both agree on where a quoted word ends.
                if (quoted && c == '\\')
                {
                    ++i;
                    continue;
                }
                if (c == '"')
                    quoted = !quoted;
                if (c != '\n' || quoted)
                    continue;
            }
            const std::string line = body.substr(start, i - start);
            UT_WorkBuffer one;
            runLine(line.c_str(), one);
            reply.append(one.buffer(), one.length());
            start = i + 1;
        }
    }
}

void
HOST_CommandPort::runLine(const char *command, UT_WorkBuffer &reply)
{
    while (*command == ' ' || *command == '\t')
        ++command;
    if (!*command)
        return;
    size_t word = std::strcspn(command, " \t");
    if (word == 4 && std::strncmp(command, "echo", 4) == 0)
    {
        // The rest is sent as typed, without splitWords, so quotes and inner blanks stay in the
        // reply.
        const char *rest = command + 4;
        while (*rest == ' ' || *rest == '\t')
            ++rest;
        reply.append(rest);
        reply.append('\n');
        return;
    }
    if (word == 13 && std::strncmp(command, "otcontentsave", 13) == 0)
    {
        saveContent(splitWords(command), reply);
        return;
    }
    reply.append("Unknown command: ");
    reply.append(command, (int)word);
    reply.append('\n');
}

std::vector<std::string>
HOST_CommandPort::splitWords(const char *line)
{
    std::vector<std::string> words;
    const char *p = line ? line : "";
    for (;;)
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p)
            return words;
        // Quoted and plain stretches join into one word: a"b c"d becomes ab cd, and "" alone gives
        // an empty word. A quote left open runs to the end of the line.
        std::string w;
        while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
        {
            if (*p != '"')
            {
                w += *p++;
                continue;
            }
            for (++p; *p && *p != '"'; ++p)
            {
                // A backslash at the very end stands for itself; skipping it would put p on the
                // terminator and the loop's ++p beyond it.
                if (*p == '\\' && p[1])
                    ++p;
                w += *p;
            }
            if (*p == '"')
                ++p;
        }
        words.push_back(w);
    }
}

void
HOST_CommandPort::saveContent(const std::vector<std::string> &words, UT_WorkBuffer &reply)
{
    if (words.size() != 5 || words[1] != "-o")
    {
        reply.append("Usage: otcontentsave -o file optype section\n");
        return;
    }
    const std::string &file = words[2], &optype = words[3], &section = words[4];
    const std::string *bytes = nullptr;
    // Declared outside the loop because bytes, which comes from it, is still used after the loop,
    // when lib is gone.
    FS_IndexFile contents;
    // Libraries are tried in the order they were added and the first with the section wins; one
    // that lacks the type or cannot be unpacked is passed over.
    for (const std::string &path : myLibraries)
    {
        OP_OTLLibrary lib(path.c_str(), "");
        const std::string *entry = lib.findSection(optype.c_str());
        std::string error;
        if (entry && contents.readFile(entry->data(), entry->size(), error))
            bytes = contents.findSection(section.c_str());
        if (bytes)
            break;
    }
    if (!bytes)
    {
        reply.append(("otcontentsave: no section " + section + " of " + optype + "\n").c_str());
        return;
    }
    FS_Writer writer(file.c_str());
    std::ostream *os = writer.getStream();
    if (os)
        os->write(bytes->data(), (std::streamsize)bytes->size());
    if (!os || !writer.close())
    {
        reply.append(("otcontentsave: " + writer.getError() + "\n").c_str());
        writer.abandon();
    }
}

bool
HOST_CommandPort::parseDocument(const char *text, std::string &tag, std::string &body,
                                std::string &error)
{
    // p stays at or below s.size() throughout, which the compare calls need: they throw when
    // started beyond the end. The failure returns use the comma operator to set error and then
    // yield false.
    const std::string s = text ? text : "";
    size_t p = 0;
    auto blanks = [&]() {
        while (p < s.size() && (s[p] == ' ' || s[p] == '\t' || s[p] == '\n' || s[p] == '\r'))
            ++p;
    };
    blanks();
    if (s.compare(p, 5, "<?xml") != 0)
        return error = "no XML declaration", false;
    const size_t declEnd = s.find("?>", p);
    if (declEnd == std::string::npos)
        return error = "unterminated XML declaration", false;
    p = declEnd + 2;
    blanks();
    if (p >= s.size() || s[p] != '<')
        return error = "no element", false;
    // The name runs to the first closing bracket, so an element with attributes fails the
    // comparison below.
    const size_t nameEnd = s.find('>', p);
    if (nameEnd == std::string::npos)
        return error = "unterminated element", false;
    tag = s.substr(p + 1, nameEnd - p - 1);
    if (tag != "corscript" && tag != "python_statements" && tag != "python_expression")
        return error = "unknown element <" + tag + ">", false;
    p = nameEnd + 1;
    body.clear();
    const std::string close = "</" + tag + ">";
    for (;;)
    {
        if (s.compare(p, close.size(), close) == 0)
        {
            p += close.size();
            break;
        }
        if (s.compare(p, 9, "<![CDATA[") == 0)
        {
            // Sections are appended one after another, so a split end mark is restored: sections
            // holding "a]]" and ">b" give "a]]>b".
            const size_t end = s.find("]]>", p + 9);
            if (end == std::string::npos)
                return error = "unterminated CDATA section", false;
            body.append(s, p + 9, end - p - 9);
            p = end + 3;
            continue;
        }
        if (p >= s.size() || s[p] == '<')
            return error = "no closing </" + tag + ">", false;
        // character data, with the five predefined entities
        if (s[p] == '&')
        {
            static const struct
            {
                const char *name;
                char c;
            } theEntities[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'},
                               {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto &e : theEntities)
                if (s.compare(p, strlen(e.name), e.name) == 0)
                {
                    // The replacement is not scanned again, so &amp;lt; comes out as the four
                    // characters &lt; and is not decoded twice.
                    body += e.c;
                    p += strlen(e.name);
                    known = true;
                    break;
                }
            if (!known)
                return error = "unknown entity", false;
            continue;
        }
        body += s[p++];
    }
    blanks();
    if (p != s.size())
        return error = "text after the element", false;
    return true;
}
