/*
 * Runs the front end inside the test process, collecting its messages in a temporary file that can
 * be read back as text, and counts matches in such text.
 */
#ifndef ZccTestSupport_h
#define ZccTestSupport_h

#include "ZCC_Compiler.h"
#include "ZCC_Session.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <string>

// A front-end session whose messages are captured.
struct CapturedSession
{
    FILE *messages = tmpfile();
    std::unique_ptr<ZCC_Session> session;

    CapturedSession()
    {
        session.reset(new ZCC_Session(messages, ZCC_DATABASE));
        // with an operator definition file named, a clean parse writes no
        // compiled-code file into the working directory: only this library
        const char *tmp = getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp; the process id keeps test processes running
        // at once apart.
        library = std::string(tmp && *tmp ? tmp : "/tmp") + "/zcc-unit-"
                  + std::to_string(getpid()) + ".otl";
        session->compiler().opDefinitionFile = library.c_str();
    }
    ~CapturedSession()
    {
        // The session was given the stream, so it goes before the stream is closed.
        session.reset();
        fclose(messages);
        unlink(library.c_str());
    }
    std::string library;
    // Returns everything written so far, not just what is new; reading to the end leaves the
    // position where later messages append.
    std::string text()
    {
        fflush(messages);
        std::string out;
        rewind(messages);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), messages)) > 0)
            out.append(buf, n);
        return out;
    }
    int parse(const std::string &source)
    {
        session->setText(source);
        return session->parse();
    }
};

// Overlapping matches count: "aa" occurs twice in "aaa".
inline int
countOf(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos;
         p = hay.find(needle, p + 1))
        ++n;
    return n;
}

#endif
