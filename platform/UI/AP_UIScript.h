#ifndef AP_UISCRIPT_H
#define AP_UISCRIPT_H

// The interface-script language of our own, one statement per ';':
//
//   # a comment to the end of the line
//   Xlocation := 4.5;          assign a number to a value symbol
//   title := "Some \"text\"";  assign a text (\" and \\ escape)
//   mode := fast;              a bare word is a text
//
// Names are letters, digits, '_' and '.', not starting with a digit.
// parse() keeps every statement in order; a syntax error stops it with the
// line number and the reason, keeping nothing.

#include <string>
#include <vector>

class AP_UIScript
{
public:
    struct Assignment
    {
        std::string name;
        std::string value;
        bool isText;
        int line;
    };

    // Texts larger than this are refused.
    enum { MAX_SCRIPT_SIZE = 1 << 20 };

    bool parse(const char *text, size_t len);
    const std::vector<Assignment> &getAssignments() const { return myAssignments; }
    const std::string &getError() const { return myError; }
    int getErrorLine() const { return myErrorLine; }

private:
    bool fail(int line, const char *why);

    std::vector<Assignment> myAssignments;
    std::string myError;
    int myErrorLine = 0;
};

#endif
