// Hostile file names and command lines through SPY_Expander and SPY_Glob.
// The input is a name, a newline and a command line.  The command is
// expanded once with the name picked and once with a plain marker name; a
// small shell lexer splits both into words (quotes removed, command
// substitutions lexed as commands of their own).  With the marker replaced
// by the name, the words must be the same: the name is one word wherever it
// lands.  Commands using constructs the lexer does not model are skipped.

#include "SPY_App.h"
#include "SPY_Glob.h"

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The name the plain expansion picks; neither names nor commands hold it.
const char theMarker = '\x01';

struct Lexer
{
    const std::string &s;
    size_t i = 0;
    bool unsupported = false;
    std::vector<std::string> out;

    explicit Lexer(const std::string &text) : s(text) {}

    // Text inside backquotes up to the closing one, with the backslashes
    // before \, ` and $ (and " inside double quotes) taken off.
    bool backquoted(bool inDouble, std::string &inner)
    {
        for (; i < s.size(); ++i)
        {
            const char c = s[i];
            if (c == '`')
            {
                ++i;
                return true;
            }
            if (c == '\\' && i + 1 < s.size() &&
                (s[i + 1] == '\\' || s[i + 1] == '`' || s[i + 1] == '$' ||
                 (inDouble && s[i + 1] == '"')))
                inner += s[++i];
            else
                inner += c;
        }
        return false;
    }

    bool substitution(bool backquote, bool inDouble)
    {
        if (backquote)
        {
            std::string inner;
            if (!backquoted(inDouble, inner))
                return false;
            Lexer sub(inner);
            const bool ok = sub.command(false);
            unsupported = unsupported || sub.unsupported;
            out.push_back("<sub");
            out.insert(out.end(), sub.out.begin(), sub.out.end());
            out.push_back("sub>");
            return ok;
        }
        out.push_back("<sub");
        const bool ok = command(true);
        out.push_back("sub>");
        return ok;
    }

    bool dollar(std::string &word, bool inDouble)
    {
        if (i + 1 < s.size() && s[i + 1] == '(')
        {
            if (i + 2 < s.size() && s[i + 2] == '(')
                return unsupported = true, false;
            i += 2;
            word += '\x02';
            return substitution(false, inDouble);
        }
        if (i + 1 < s.size() && (s[i + 1] == '{' || s[i + 1] == '\'' || s[i + 1] == '"'))
            return unsupported = true, false;
        word += s[i++];
        return true;
    }

    // Words of one command list until the end, or until its ")" when
    // inSubst.
    bool command(bool inSubst)
    {
        std::string word;
        bool inWord = false;
        int parens = 0;
        auto flush = [&]() {
            if (inWord)
                out.push_back("w:" + word);
            word.clear();
            inWord = false;
        };
        while (i < s.size())
        {
            const char c = s[i];
            if (c == ' ' || c == '\t' || c == '\n')
            {
                flush();
                ++i;
            }
            else if (c == ')' && inSubst && parens == 0)
            {
                flush();
                ++i;
                return true;
            }
            else if (c == '#' && !inWord)
                return unsupported = true, false;
            else if (c == '<' && i + 1 < s.size() && s[i + 1] == '<')
                return unsupported = true, false;
            else if (std::strchr(";&|<>()", c))
            {
                flush();
                parens += c == '(' ? 1 : c == ')' ? -1 : 0;
                out.push_back(std::string("op:") + c);
                ++i;
            }
            else if (c == '\\')
            {
                if (i + 1 >= s.size())
                    return false;
                inWord = true;
                if (s[i + 1] != '\n')
                    word += s[i + 1];
                i += 2;
            }
            else if (c == '\'')
            {
                const size_t end = s.find('\'', i + 1);
                if (end == std::string::npos)
                    return false;
                word += s.substr(i + 1, end - i - 1);
                inWord = true;
                i = end + 1;
            }
            else if (c == '"')
            {
                inWord = true;
                ++i;
                for (;;)
                {
                    if (i >= s.size())
                        return false;
                    const char d = s[i];
                    if (d == '"')
                    {
                        ++i;
                        break;
                    }
                    if (d == '\\' && i + 1 < s.size() && std::strchr("$`\"\\\n", s[i + 1]))
                    {
                        if (s[i + 1] != '\n')
                            word += s[i + 1];
                        i += 2;
                    }
                    else if (d == '`')
                    {
                        ++i;
                        word += '\x02';
                        if (!substitution(true, true))
                            return false;
                    }
                    else if (d == '$')
                    {
                        if (!dollar(word, true))
                            return false;
                    }
                    else
                        word += s[i++];
                }
            }
            else if (c == '`')
            {
                inWord = true;
                ++i;
                word += '\x02';
                if (!substitution(true, false))
                    return false;
            }
            else if (c == '$')
            {
                inWord = true;
                if (!dollar(word, false))
                    return false;
            }
            else
            {
                inWord = true;
                word += s[i++];
            }
        }
        flush();
        return !inSubst;
    }
};

// The words of the command line, false when it does not lex or uses what
// the lexer does not model.
bool
lex(const std::string &text, std::vector<std::string> &words)
{
    Lexer l(text);
    const bool ok = l.command(false);
    words = l.out;
    return ok && !l.unsupported;
}

struct Fixture
{
    SPY_App *app;
    std::string dir;
    // The folder the fuzzer was started in: its input and corpus paths may
    // be relative to it.
    int home;

    Fixture()
    {
        home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (home < 0)
            std::abort();
        char tmpl[] = "/tmp/fuzz_spy_expanderXXXXXX";
        dir = ::mkdtemp(tmpl) ? tmpl : "/tmp";
        enter();
        app = new SPY_App;
        app->myExitOnQuit = false;
        int in = ::open("/dev/null", O_RDONLY);
        app->startForTest(in, 24, 80);
        leave();
    }

    // Every file made in the folder is removed after its input, so the
    // folder is empty at exit.
    ~Fixture()
    {
        if (dir != "/tmp")
            ::rmdir(dir.c_str());
    }

    void enter() const
    {
        if (::chdir(dir.c_str()) != 0)
            std::abort();
    }

    void leave() const
    {
        if (::fchdir(home) != 0)
            std::abort();
    }

    // The command expanded with the file of that name picked; false when
    // the file cannot be made or listed.
    bool expand(const std::string &name, const std::string &command, std::string &out)
    {
        const std::string path = dir + "/" + name;
        int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return false;
        ::close(fd);
        app->myList.read(dir.c_str());
        const int i = app->myList.find(name.c_str());
        bool ok = i >= 0;
        if (ok)
        {
            for (int k = 0; k < app->myList.count(); ++k)
                app->myList.entry(k).flags &= ~SPY_DirEntry::PICKED;
            app->myList.entry(i).flags |= SPY_DirEntry::PICKED;
            out = app->myExpand.expandInput(command.c_str(), nullptr, true);
            app->myList.entry(i).flags &= ~SPY_DirEntry::PICKED;
        }
        ::unlink(path.c_str());
        return ok;
    }
};

// The app works in the fixture's folder; the fuzzer's own folder is back
// when the input is done.
struct InFixture
{
    const Fixture &fx;
    explicit InFixture(const Fixture &f) : fx(f) { fx.enter(); }
    ~InFixture() { fx.leave(); }
};
} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fx;
    const InFixture inside(fx);
    std::string text((const char *)data, size);
    const size_t nl = text.find('\n');
    if (nl == std::string::npos || nl == 0 || nl > 200)
        return 0;
    std::string name, command;
    for (char c : text.substr(0, nl))
        if (c != '/' && c != '\0' && c != theMarker && c != '\x02')
            name += c;
    for (char c : text.substr(nl + 1))
        if (c != '\0' && c != theMarker && c != '\x02')
            command += c;
    if (command.size() > 4096)
        command.resize(4096);

    // Glob: a pattern without wildcards matches only itself; "*" matches
    // every name.
    if (!name.empty() && name.find_first_of("?*[") == std::string::npos)
    {
        if (!SPY_Glob::match(name.c_str(), name.c_str()))
            std::abort();
        if (command.find_first_of("?*[") == std::string::npos &&
            SPY_Glob::match(command.c_str(), name.c_str()) != (command == name))
            std::abort();
    }
    SPY_Glob::match(command.c_str(), name.c_str());
    SPY_Glob::prefixMatch(command.c_str(), name.c_str());
    if (!name.empty() && !SPY_Glob::match("*", name.c_str()))
        std::abort();

    if (name.empty() || name == "." || name == ".." || name[0] == '.')
        return 0;
    std::string hostile, plain;
    if (!fx.expand(name, command, hostile) || !fx.expand(std::string(1, theMarker), command, plain))
        return 0;
    std::vector<std::string> expected, got;
    if (!lex(plain, expected))
        return 0;
    // Where the marker went, the name must stand, inside the same word.
    for (std::string &w : expected)
        for (size_t at; (at = w.find(theMarker)) != std::string::npos;)
            w.replace(at, 1, name);
    if (!lex(hostile, got) || got != expected)
        std::abort();
    return 0;
}
