#ifndef SPY_CONFIG_H
#define SPY_CONFIG_H

#include "SPY_KeyTable.h"

#include <string>
#include <vector>

class SPY_App;
class UT_IStream;

// The start-up file: where it is found, its line language, the unix
// bindings, the colour rules and the switches it sets.
class SPY_Config
{
public:
    enum { COLOR_PICKED, COLOR_DIR, COLOR_EXEC, COLOR_PATTERN };
    enum { MAX_DEPTH = 5 };
    struct ColorRule
    {
        int cls;
        std::string pattern;
        int attr;
    };
    struct UnixBinding
    {
        bool set = false;
        std::string command;
        std::string description;
    };

    explicit SPY_Config(SPY_App &app);

    void loadStartup(bool first);
    // The error count, -1 when refused (not readable, nested too deep, or
    // not trusted when trust is asked for).
    int loadFile(const char *path, bool mustBeTrusted = false);
    // Lines of a stream, as loadFile reads them (label names the source in
    // error lines).
    int loadStream(UT_IStream &is, const char *label);
    // Null, or an error text (valid until the next call).
    const char *parseLine(const char *line, bool allowInclude,
                          int *includeErrors);

    void bindUnix(int code, const char *command, const char *description);
    void removeUnix(int code);
    void defaultUnixBindings();
    const UnixBinding &unixBinding(int code) const;

    bool addColour(const char *cls, const char *colour);
    void clearColours() { myColours.clear(); }
    const std::vector<ColorRule> &colours() const { return myColours; }
    static int colourNumber(const char *word);

    // A start-up file from the start directory is read only when it is
    // owned by the user and writable by nobody else.
    static bool trustedFile(const char *path);
    static bool trustedFd(int fd);

    bool relaxSearch() const { return myRelaxSearch; }
    bool relaxPrompt() const { return myRelaxPrompt; }
    // The file that loadStartup would read ("" when none); trusted tells
    // whether it must pass the ownership check when it is opened.
    std::string findStartup(bool *mustBeTrusted = nullptr) const;

private:
    const char *mapLine(const char *rest);

    SPY_App &myApp;
    UnixBinding myUnix[SPY_MAX_KEYS];
    std::vector<ColorRule> myColours;
    bool myRelaxSearch, myRelaxPrompt;
    int myDepth;
    std::string myError;
};

#endif
