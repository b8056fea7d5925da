#ifndef HOST_COMMANDPORT_H
#define HOST_COMMANDPORT_H

// The host application's command port: a TCP server that, per connection,
// reads one command text ended by a NUL (or by the client closing its
// side), runs it, writes the reply and closes the connection.  Commands
// run through runCommand, which subclasses replace; the stand-in knows:
//   ""            an empty reply (clients use it to test the port)
//   echo words    the words and a newline
//   otcontentsave -o file optype section
//                 writes the section of the operator type's definition
//                 (optype "Shop/plastic", section "DialogScript") from the
//                 operator type libraries given with addLibrary into file;
//                 an empty reply on success, a message otherwise
// and answers anything else with "Unknown command: <word>\n".  Words are
// split at blanks; a word in double quotes may hold blanks, and a
// backslash inside the quotes takes the next character as it is.
//
// A command that starts with "<?xml" is a document of one element
// (corscript, python_statements or python_expression) whose body is
// CDATA (sections split at "]]>" are joined back): a corscript body runs
// as command lines, one after the other (a line break inside double quotes
// stays in its word); a python_expression is answered
// with its own text and python_statements with an empty reply (the
// stand-in has no interpreter).

#include "UT_WorkBuffer.h"

#include <string>
#include <vector>

class UT_NetSocket;

class HOST_CommandPort
{
public:
    // Longest command text accepted; a longer one drops the connection.
    enum { MAX_COMMAND = 1 << 20 };

    HOST_CommandPort();
    virtual ~HOST_CommandPort();

    HOST_CommandPort(const HOST_CommandPort &) = delete;
    HOST_CommandPort &operator=(const HOST_CommandPort &) = delete;

    // Listens on port (0: the system picks one) of the loopback interface,
    // or of bind_address.
    bool open(int port, const char *bind_address = nullptr);
    void close();
    bool isOpen() const { return myServer != nullptr; }
    int getPort() const;

    // Answers one connection, waiting up to timeout_ms for it (negative:
    // without limit).  False when none came or it failed.
    bool serveOne(int timeout_ms);
    // Answers connections until count have been served or none came within
    // timeout_ms; returns the number served.
    int serve(int count, int timeout_ms);

    // Commands answered so far.
    int getCommandCount() const { return myCount; }

    // An operator type library that otcontentsave reads (read anew on
    // every command, so it may change while the port runs).
    void addLibrary(const char *path) { myLibraries.emplace_back(path ? path : ""); }

    // The element name and text of a command document; false with the
    // reason when the text is not one.
    static bool parseDocument(const char *text, std::string &tag, std::string &body,
                              std::string &error);
    // The words of a command line.
    static std::vector<std::string> splitWords(const char *line);

protected:
    virtual void runCommand(const char *command, UT_WorkBuffer &reply);

private:
    void runLine(const char *line, UT_WorkBuffer &reply);
    void saveContent(const std::vector<std::string> &words, UT_WorkBuffer &reply);

    UT_NetSocket *myServer;
    int myCount;
    std::vector<std::string> myLibraries;
};

#endif
