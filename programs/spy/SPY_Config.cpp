/*
 * Turns the lines of a start-up file into key bindings, colour rules, ignore masks and switches.
 * loadStartup picks the file, loadFile opens it, and loadStream passes each line to parseLine,
 * which comes back to loadFile for an include. myDepth counts the streams being read: the
 * outermost one puts keys, masks, colours and the relax switches back to their defaults, while
 * nested ones add to what is there. A key holds either a built-in function or a unix command, so
 * bindUnix and mapLine each drop the other kind when they bind.
 */
#include "SPY_Config.h"

#include "SPY_App.h"

#include <UT_IStream.h>
#include <UT_WorkBuffer.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

struct Colour
{
    const char *name;
    int number;
};

// Zero stands for an unknown name in colourNumber, so no entry may use it. The underline numbers
// are the plain ones plus 20, but the reverse ones follow an order of their own: green is 5 and
// reverse_green 13.
const Colour theColours[] = {
    {"red", 1},           {"black", 2},           {"yellow", 3},
    {"white", 4},         {"green", 5},           {"blue", 6},
    {"purple", 7},        {"cyan", 8},            {"reverse_red", 11},
    {"reverse_black", 12}, {"reverse_green", 13}, {"reverse_yellow", 14},
    {"reverse_blue", 15}, {"reverse_purple", 16}, {"reverse_cyan", 17},
    {"reverse_white", 18}, {"underline_red", 21}, {"underline_black", 22},
    {"underline_yellow", 23}, {"underline_white", 24},
    {"underline_green", 25}, {"underline_blue", 26},
    {"underline_purple", 27}, {"underline_cyan", 28},
};

struct DefaultUnix
{
    int code;
    const char *command;
    const char *description;
};

const DefaultUnix theUnixDefaults[] = {
    {23, "chmod +w %", "Make % writable"},
    {24, "chmod +x %", "Make % executable"},
    {16, "ps -f|sort|$PAGER", "What processes do I have running?"},
    {'1', "gazer %", "gazer %"},
    {'2', "corvane %", "corvane %"},
    {'3', "xosview", "Graphically show system activity"},
    {'4', "top", "Show most active processes"},
    {'M', "Mail", "Read mail (using Mail program)"},
};

bool
isBlank(char c)
{
    return c == ' ' || c == '\t';
}

const char *
skipBlanks(const char *p)
{
    while (*p && isBlank(*p))
        p++;
    return p;
}

// The next blank-separated word; p moves past it.
std::string
word(const char *&p)
{
    // At the end of the line the result is empty and p stays on the terminator, so callers test
    // for an empty word to notice a missing argument.
    p = skipBlanks(p);
    const char *s = p;
    while (*p && !isBlank(*p))
        p++;
    return std::string(s, (size_t)(p - s));
}

bool
isDecimal(const std::string &s)
{
    if (s.empty())
        return false;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i >= s.size())
        return false;
    for (; i < s.size(); i++)
        if (!std::isdigit((unsigned char)s[i]))
            return false;
    return true;
}

// Returned by reference for codes outside the table, so callers of unixBinding get an unset
// binding and need no null test.
const SPY_Config::UnixBinding theNoBinding;

// Error lines go to the terminal: control characters show as "?".
std::string
printable(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        if ((unsigned char)c < 32 || c == 127)
            c = '?';
    return s;
}

} // namespace

SPY_Config::SPY_Config(SPY_App &app)
    : myApp(app), myRelaxSearch(false), myRelaxPrompt(false), myDepth(0)
{
}

int
SPY_Config::colourNumber(const char *w)
{
    for (const Colour &c : theColours)
        if (::strcasecmp(c.name, w) == 0)
            return c.number;
    return 0;
}

bool
SPY_Config::addColour(const char *cls, const char *colour)
{
    if (!cls || !*cls || !colour || !*colour)
        return false;
    int n = colourNumber(colour);
    if (!n)
        return false;
    ColorRule r;
    r.attr = n;
    if (!::strcmp(cls, "-tagged"))
        r.cls = COLOR_PICKED;
    else if (!::strcmp(cls, "-dir"))
        r.cls = COLOR_DIR;
    else if (!::strcmp(cls, "-x"))
        r.cls = COLOR_EXEC;
    else
    {
        r.cls = COLOR_PATTERN;
        r.pattern = cls;
    }
    if (myColours.capacity() == myColours.size())
        myColours.reserve(myColours.size() + 12);
    myColours.push_back(r);
    return true;
}

const SPY_Config::UnixBinding &
SPY_Config::unixBinding(int code) const
{
    if (code < 0 || code >= SPY_MAX_KEYS)
        return theNoBinding;
    return myUnix[code];
}

// Codes outside 0 to SPY_MAX_KEYS - 1 are ignored. The built-in function is unbound first, so the
// key does not end up with both meanings.
void
SPY_Config::bindUnix(int code, const char *command, const char *description)
{
    if (code < 0 || code >= SPY_MAX_KEYS)
        return;
    myApp.myCommands.unbind(code);
    myUnix[code].set = true;
    myUnix[code].command = command ? command : "";
    myUnix[code].description = description ? description : "";
}

void
SPY_Config::removeUnix(int code)
{
    if (code >= 0 && code < SPY_MAX_KEYS)
        myUnix[code] = UnixBinding();
}

// Expects the key map to be reset already. A default that lands on a key with a built-in function
// is reported, and bindUnix then takes the key over; the test has to come first because bindUnix
// unbinds the function.
void
SPY_Config::defaultUnixBindings()
{
    for (int i = 0; i < SPY_MAX_KEYS; i++)
        removeUnix(i);
    for (const DefaultUnix &d : theUnixDefaults)
    {
        if (myApp.myCommands.function(d.code) != SPY_Commands::F_NONE)
            ::fprintf(stderr, "Program error: %d overides internal function\n",
                      d.code);
        bindUnix(d.code, d.command, d.description);
    }
}

bool
SPY_Config::trustedFd(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    // The owner must be the effective user, and neither group nor others may have write
    // permission: mode 0644 passes, 0664 does not.
    return st.st_uid == ::geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

bool
SPY_Config::trustedFile(const char *path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = trustedFd(fd);
    ::close(fd);
    return ok;
}

// Looks in the start directory, then home, then the library directory, and returns the first
// readable file. One in the start directory that fails the ownership test is passed over and the
// search goes on. The caller's flag is written only when a file is found.
std::string
SPY_Config::findStartup(bool *mustBeTrusted) const
{
    std::string dirs[3] = {myApp.myStartDir, myApp.myHome, myApp.myLibDir};
    for (int i = 0; i < 3; i++)
    {
        std::string p = dirs[i] + "/.spyrc";
        if (::access(p.c_str(), R_OK) != 0)
            continue;
        // the start directory may be anybody's: its file must be ours
        bool check = i == 0 && dirs[0] != myApp.myHome;
        if (check && !trustedFile(p.c_str()))
            continue;
        if (mustBeTrusted)
            *mustBeTrusted = check;
        return p;
    }
    return std::string();
}

void
SPY_Config::loadStartup(bool first)
{
    SPY_Screen &s = myApp.myScreen;
    s.clearBottom();
    bool check = false;
    std::string path = findStartup(&check);
    if (path.empty())
        return;
    // findStartup tested the file by its path; the flag makes loadFile test again on the
    // descriptor it reads from, since the file could be replaced in between.
    int errors = loadFile(path.c_str(), check);
    if (errors < 0)
        return;
    std::string msg;
    if (!first)
        msg = path == myApp.myStartDir + "/.spyrc"
                  ? std::string(".spyrc re-loaded")
                  : path + " re-loaded";
    // The masks may have changed, so the stored directory time is dropped to make the next refresh
    // read the directory again.
    if (!first)
        myApp.myList.forgetTime();
    if (errors > 0)
    {
        if (!msg.empty())
        {
            myApp.myTerm.putSafe(msg.c_str());
            myApp.myTerm.put("\n\r");
        }
        // The error lines went straight to the terminal, so the repaint is left pending; done at
        // once it would wipe them before they are read.
        s.status("Continue: ");
        s.setPending(SPY_Screen::REPAINT);
    }
    else if (!msg.empty())
        s.message(msg.c_str());
    else
        s.cursorBack();
}

int
SPY_Config::loadFile(const char *path, bool mustBeTrusted)
{
    // The start-up file is read at depth 1, so with MAX_DEPTH 5 includes can nest four deep below
    // it. The limit also ends a file that includes itself.
    if (myDepth >= MAX_DEPTH)
    {
        myApp.myCommands.deriveKeys();
        return -1;
    }
    FILE *fp = ::fopen(path, "re");
    if (fp && mustBeTrusted && !trustedFd(::fileno(fp)))
    {
        ::fclose(fp);
        fp = nullptr;
    }
    if (!fp)
    {
        myApp.myCommands.deriveKeys();
        return -1;
    }
    UT_IStream is(fp, UT_ISTREAM_ASCII);
    int r = loadStream(is, path);
    ::fclose(fp);
    return r;
}

int
SPY_Config::loadStream(UT_IStream &is, const char *label)
{
    if (myDepth >= MAX_DEPTH)
    {
        myApp.myCommands.deriveKeys();
        return -1;
    }
    myDepth++;
    // Only the outermost stream resets; an included one must not wipe the lines read before it.
    // The key map is reset before the unix defaults go in, as a later reset could put built-in
    // functions back under their keys.
    if (myDepth == 1)
    {
        myRelaxPrompt = myRelaxSearch = false;
        myApp.myCommands.resetKeyMap();
        defaultUnixBindings();
        myApp.myList.clearMasks();
        clearColours();
    }
    UT_WorkBuffer line;
    int lineNo = 0, bad = 0, included = 0;
    while (is.getLine(line))
    {
        lineNo++;
        const char *err = parseLine(line.buffer(), true, &included);
        if (err)
        {
            bad++;
            ::fprintf(stderr, "%s: %s (line %d)\r\n", printable(label).c_str(),
                      printable(err).c_str(), lineNo);
        }
    }
    if (bad)
        ::fprintf(stderr, "%d errors in %s\r\n", bad, printable(label).c_str());
    myDepth--;
    myApp.myCommands.deriveKeys();
    // The message above counts this stream's own lines, while the result adds those of included
    // files, so loadStartup learns of their errors too.
    return bad + included;
}

// Reads a key followed by a function and its text, or by "unix", an optional
// "english(description)" and a command. Everything is checked before the key is touched, so a bad
// line leaves its old binding alone.
const char *
SPY_Config::mapLine(const char *p)
{
    p = skipBlanks(p);
    if (!*p)
        return "Missing key to define";
    int code = 0;
    const char *keyStart = p;
    if (p[0] == '^' && p[1] && !isBlank(p[1]))
    {
        // The letter's case does not matter: ^a and ^A both give 65 - 64 = 1. The upper limit of
        // 27 is ^[, that is 91 - 64.
        code = std::toupper((unsigned char)p[1]) - 64;
        if (code < 1 || code > 27)
            return "Invalid key specification";
    }
    else if (p[0] == '<')
    {
        const char *e = ::strchr(p, '>');
        if (!e || e - p + 1 > 60)
            return "Invalid key specification";
        std::string name(p, (size_t)(e - p + 1));
        code = SPY_KeyTable::codeOfName(name.c_str());
        p = e + 1;
    }
    else if (p[0] == '\\' && p[1])
        code = (unsigned char)p[1];
    else
        code = (unsigned char)p[0];
    if (keyStart == p) // not a key name: skip the rest of the key word
        while (*p && !isBlank(*p))
            p++;
    while (*p && !isBlank(*p))
        p++;
    if (code <= 0 || code >= SPY_MAX_KEYS)
        return "Invalid key specification";
    p = skipBlanks(p);
    if (!*p)
        return "Missing command";
    const char *nameStart = p;
    std::string fn = word(p);
    if (fn == "unix")
    {
        p = skipBlanks(p);
        std::string desc;
        if (::strncmp(p, "english(", 8) == 0)
        {
            const char *d = skipBlanks(p + 8);
            const char *close = ::strchr(d, ')');
            if (!close)
                return "Missing right bracket ')'";
            desc.assign(d, (size_t)(close - d));
            p = skipBlanks(close + 1);
        }
        if (!*p)
            return "Require a command for unix";
        bindUnix(code, p, desc.empty() ? nullptr : desc.c_str());
        return nullptr;
    }
    int f = SPY_Commands::find(fn.c_str());
    if (f == SPY_Commands::F_NONE)
        return "Unknown function";
    myApp.myCommands.deleteKeyText(code);
    std::string text;
    // Text after "=" gets a carriage return added, while text after ":" is kept as it stands:
    // "=abc" gives "abc\r" and ":abc" gives "abc". The "=" is looked for first, so it wins when
    // both have text after them.
    const char *eq = ::strchr(nameStart, '=');
    if (eq && eq[1])
        text = std::string(eq + 1) + "\r";
    else
    {
        const char *colon = ::strchr(nameStart, ':');
        if (colon && colon[1])
            text = colon + 1;
    }
    removeUnix(code);
    myApp.myCommands.bind(code, f, text.empty() ? nullptr : text.c_str());
    return nullptr;
}

const char *
SPY_Config::parseLine(const char *line, bool allowInclude, int *includeErrors)
{
    const char *p = skipBlanks(line ? line : "");
    if (!*p || *p == '#')
        return nullptr;
    std::string kw = word(p);
    if (kw == "map")
        return mapLine(p);
    if (kw == "include" && allowInclude)
    {
        std::string name = word(p);
        if (name.empty())
            return "Syntax error";
        int n = loadFile(name.c_str());
        if (n > 0 && includeErrors)
            *includeErrors += n;
        return nullptr;
    }
    if (kw == "beep")
    {
        p = skipBlanks(p);
        if (!*p)
            return "Syntax error";
        myApp.myShell.setBeepCommand(p);
        return nullptr;
    }
    if (kw == "relaxsearch" || kw == "norelaxsearch")
    {
        myRelaxSearch = kw == "relaxsearch";
        return nullptr;
    }
    if (kw == "relaxprompt" || kw == "norelaxprompt")
    {
        myRelaxPrompt = kw == "relaxprompt";
        return nullptr;
    }
    if (kw == "wintitle" || kw == "nowintitle")
    {
        myApp.myTerm.setWinTitle(kw == "wintitle");
        return nullptr;
    }
    if (kw == "ignoremask")
    {
        std::string pat = word(p);
        std::string grp = word(p);
        int g = grp.empty() ? 0 : ::atoi(grp.c_str());
        if (pat.empty() || g < 0 || g >= SPY_DirList::GROUPS ||
            !myApp.myList.addMask(pat.c_str(), g))
            return "Invalid ignoremask command";
        return nullptr;
    }
    if (kw == "ignoredefault")
    {
        std::string g = word(p);
        std::string v = word(p);
        std::string extra = word(p);
        if (!isDecimal(g) || !isDecimal(v) || !extra.empty())
            return "Invalid ignoredefault command";
        int gi = ::atoi(g.c_str());
        if (gi < 0 || gi >= SPY_DirList::GROUPS)
            return "Invalid ignoredefault command";
        // A group hides names only while it is on, so "ignoredefault 3 0" makes the masks of group
        // 3 inactive.
        myApp.myList.setGroup(gi, ::atoi(v.c_str()) != 0);
        return nullptr;
    }
    if (kw == "color")
    {
        std::string cls = word(p);
        std::string col = word(p);
        if (!addColour(cls.c_str(), col.c_str()))
            return "Invalid setcolor command";
        return nullptr;
    }
    // Accepted without effect, so that the line does not count as an unknown command.
    if (kw == "set")
        return nullptr;
    // Kept in a member because the returned pointer must outlive this call.
    myError = "Unknown command " + kw;
    return myError.c_str();
}
