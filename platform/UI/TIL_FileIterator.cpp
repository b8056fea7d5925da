/*
 * Turns a name pattern and a frame range into file names, and drives a batch of writes over them.
 * init sets the range, iterate steps through it, and writeEach loops over iterate, asking before
 * overwriting and after a failure. Questions go to a process-wide function if one is set,
 * otherwise to a dialog. Until init is called the range is empty and iterate gives null.
 */
#include "TIL_FileIterator.h"

#include "SI_MessageDialog.h"
#include "UI_Manager.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>

namespace
{
TIL_FileIterator::PromptFn &
promptFunction()
{
    // Made on first use and never freed, so it stays usable while static objects are destroyed at
    // exit.
    static TIL_FileIterator::PromptFn *fn = new TIL_FileIterator::PromptFn;
    return *fn;
}
} // namespace

TIL_FileIterator::TIL_FileIterator(const char *pattern)
    : myPattern(pattern ? pattern : ""), myNext(1), myFrame(0), myEnd(0), myStep(1)
{
}

void
TIL_FileIterator::init(int start, int end, int step)
{
    myNext = start;
    myEnd = end;
    // A zero or negative step would never get past the end, so it becomes 1.
    myStep = step > 0 ? step : 1;
}

const char *
TIL_FileIterator::iterate()
{
    if (myNext > myEnd)
        return nullptr;
    myFrame = int(myNext);
    myName = nameOf(myFrame);
    // myNext is wider than int, so stepping past an end near the largest int does not overflow.
    // From 1 to 10 by 4 the frames are 1, 5 and 9; myNext is then 13 and the next call gives null.
    myNext += myStep;
    return myName.c_str();
}

std::string
TIL_FileIterator::nameOf(int frame) const
{
    std::string out;
    const std::string &p = myPattern;
    for (size_t i = 0; i < p.size(); ++i)
    {
        int width = 0;
        size_t used = 0;
        // $F followed by a letter is ordinary text. For frame 7, $F and ${F} give 7 and $F4 gives
        // 0007; a single digit is read as the width.
        if (p.compare(i, 4, "${F}") == 0)
            used = 4;
        else if (p.compare(i, 2, "$F") == 0 && (i + 2 >= p.size() || !std::isalpha((unsigned char)p[i + 2])))
        {
            used = 2;
            if (i + 2 < p.size() && std::isdigit((unsigned char)p[i + 2]))
            {
                width = p[i + 2] - '0';
                used = 3;
            }
        }
        if (!used)
        {
            out += p[i];
            continue;
        }
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%0*d", width, frame);
        out += buf;
        // The loop's own increment covers the marker's last character.
        i += used - 1;
    }
    return out;
}

void
TIL_FileIterator::setPromptFunction(PromptFn fn)
{
    promptFunction() = std::move(fn);
}

int
TIL_FileIterator::ask(const std::string &text, const std::vector<std::string> &buttons, int def)
{
    if (promptFunction())
        return promptFunction()(text, buttons, def);
    std::vector<const char *> list;
    for (const std::string &b : buttons)
        list.push_back(b.c_str());
    list.push_back(nullptr);
    return SIopenPromptDialog(text.c_str(), list.data(), UI_Manager::PROMPT, def, nullptr, "Tivro");
}

int
TIL_FileIterator::overwriteConfirm(const char *name, int &allAnswer, bool more)
{
    struct stat st;
    if (!name || ::stat(name, &st) != 0)
        return NO_FILE;
    if (allAnswer == OVERWRITE || allAnswer == SKIP)
        return allAnswer;
    const std::string text = std::string("The file ") + name + " exists.  Overwrite it?";
    // For the last file the answers for all would have no use, so they are not offered. The
    // default is the index of Cancel, 1 here and 4 in the longer list, whose order the cases below
    // must match.
    if (!more)
        return ask(text, {"Overwrite", "Cancel"}, 1) == 0 ? OVERWRITE : CANCEL;
    switch (ask(text, {"Overwrite", "Overwrite All", "Skip", "Skip All", "Cancel"}, 4))
    {
    case 0:
        return OVERWRITE;
    case 1:
        allAnswer = OVERWRITE;
        return OVERWRITE;
    case 2:
        return SKIP;
    case 3:
        allAnswer = SKIP;
        return SKIP;
    default:
        return CANCEL;
    }
}

bool
TIL_FileIterator::errorAbort(const char *name, bool &allAnswer, bool more)
{
    if (allAnswer)
        return false;
    const std::string text = std::string("Couldn't write to ") + (name ? name : "") + ".";
    // With no files left there is nothing to choose, so the failure is only reported.
    if (!more)
    {
        ask(text, {"OK"}, 0);
        return true;
    }
    switch (ask(text, {"Continue", "Continue All", "Abort"}, 2))
    {
    case 0:
        return false;
    case 1:
        allAnswer = true;
        return false;
    default:
        return true;
    }
}

void
TIL_FileIterator::writeEach(const std::function<bool(const char *, int)> &write,
                            const std::function<void(int)> &starting, int &written, int &failed,
                            std::string &failures)
{
    // Both answers start unset, so a choice for all lasts for this call only. The caller's counts
    // and failure text are added to, not reset.
    int overwriteAll = 0;
    bool errorAll = false;
    while (const char *n = iterate())
    {
        const std::string name = n;
        if (starting)
            starting(getFrame());
        // iterate has already advanced: from 1 to 10 by 4, at frame 9 the next frame is 13, so
        // more is false.
        const bool more = getNextFrame() <= getEndFrame();
        const int answer = overwriteConfirm(name.c_str(), overwriteAll, more);
        if (answer == SKIP || answer == CANCEL)
        {
            // A skipped file counts as failed too. Cancel counts the file asked about, but none of
            // those after it.
            failures += "Didn't overwrite: " + name + "\n";
            ++failed;
            if (answer == CANCEL)
                break;
            continue;
        }
        if (write(name.c_str(), getFrame()))
        {
            ++written;
            continue;
        }
        failures += "Couldn't write to: " + name + "\n";
        ++failed;
        if (errorAbort(name.c_str(), errorAll, more))
            break;
    }
}
