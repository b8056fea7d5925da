#ifndef SPY_EXPANDER_H
#define SPY_EXPANDER_H

#include <string>

class SPY_App;
class UT_WorkBuffer;

// The substitutions of command lines and paths: "%" for the picked or
// current names, "%s" for a value asked from the user, and variables and
// "~" for paths.
class SPY_Expander
{
public:
    enum Mode { PLAIN, PROMPT, REUSE };

    explicit SPY_Expander(SPY_App &app);
    ~SPY_Expander();

    // The text with "%" and "%s" substituted.  With quoteNames each name
    // is one shell word in the context it lands in: single-quoted outside
    // double quotes (also inside $( ) and backquotes), escaped inside them;
    // inside backquotes as the shell reads the text there, with the
    // backquotes' backslashes added; "%" inside single quotes stays.  Valid
    // until the next call.
    const char *expandInput(const char *text, bool *expanded,
                            bool quoteNames);
    // The text with $NAME, ${NAME}, ~ and ~user expanded (at most 16384
    // characters).  Valid until the next call.
    const char *expand(const char *text);

    void setMode(Mode m) { myMode = m; }
    Mode mode() const { return myMode; }
    const std::string &answer() const { return myAnswer; }

    // Appends name as one double-quoted shell word: backslash, double
    // quote, dollar and backtick are escaped inside the quotes.
    static void quoteName(UT_WorkBuffer &out, const char *name);
    // The same for a file operand of a tool that takes no "--": a name
    // starting with "-" goes as "./name", so it cannot read as an option.
    static void quoteOperand(UT_WorkBuffer &out, const char *name);
    // Appends name for the inside of double quotes: backslash, double
    // quote, dollar and backtick escaped.
    static void escapeName(UT_WorkBuffer &out, const char *name);
    // Appends name as one single-quoted shell word ("'" as '\'').
    static void singleQuote(UT_WorkBuffer &out, const char *name);

    enum { MAX_TEXT = 16384 };

private:
    enum NameForm { AS_IS, QUOTED, ESCAPED };
    void appendNames(UT_WorkBuffer &out, NameForm form);
    std::string expandCommand(const std::string &text, bool *expanded, bool quoteNames);

    SPY_App &myApp;
    Mode myMode;
    std::string myAnswer;
    char *myResult;
    std::string myExpanded;
};

#endif
