/*
 * Turns the argument list into the settings that the getters return, in one pass from left to
 * right, followed by checks that need the whole line. Options that take a value move the loop's
 * index past it, and the first fault stores a message and ends the parse. Settings read before a
 * fault keep their new values, so they mean something only when parse returns true. Nothing is
 * reset at the start, so each command line needs a new object.
 */
#include "SIMHOST_CommandLine.h"

#include "SIMHOST_GeometryWriter.h"
#include "SIMHOST_Scene.h"

#include <cerrno>
#include <cstdlib>

// Frames 1 to 1 are also what "-f 1 1" gives, so myHasFrames is what tells a given range from the
// default.
SIMHOST_CommandLine::SIMHOST_CommandLine()
    : myHelp(false), myHasFrames(false), myFirst(1), myLast(1), myBack(0), myListTypes(false),
      myProgressDialog(false)
{
}

const char *
SIMHOST_CommandLine::usage()
{
    return "usage: simhost [-f first last] [-b frame] [-s statefile] [-l statefile]\n"
           "               [-g pattern] [-P] scene.json\n"
           "       simhost -t [TYPE]\n"
           "  -f first last  step through these frames (frame 1 is time 0; default: the\n"
           "                 scene's \"frames\", else 1 1)\n"
           "  -b frame       then go back to this frame; a cached frame is not solved again\n"
           "  -s statefile   save the simulation state file of the frame reached last\n"
           "  -l statefile   start from this simulation state file (as frame 1) instead of\n"
           "                 the scene's objects\n"
           "  -g pattern     write each frame's geometry to files named by the pattern: $F\n"
           "                 is the frame number, $F4 pads it to 4 digits (2 to 9); names\n"
           "                 ending in .bgeo are binary\n"
           "  -P             show the progress in a popdialog window while simulating\n"
           "                 (its Pause waits, its Interrupt stops the run as Ctrl-C does)\n"
           "  -t             list the data types a scene may use: name, label and default\n"
           "                 data name\n"
           "  -t TYPE        list the options of the data type: name, kind and default\n"
           "  -h, --help     show this help\n";
}

// Stores the number in out only on success; on failure out is unchanged and myError names the
// value by what.
bool
SIMHOST_CommandLine::frameNumber(const std::string &text, const char *what, int &out)
{
    const char *s = text.c_str();
    char *end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // The leading digit is tested because strtol itself would take blanks or a sign, as in " 3" or
    // "+3". The test of *end refuses "3.5".
    if (text.empty() || *end || errno || v < 1 || v > SIMHOST_Scene::theMaxFrame ||
        !(text[0] >= '0' && text[0] <= '9'))
    {
        myError = std::string("the ") + what + " must be a frame number from 1 to " +
                  std::to_string(SIMHOST_Scene::theMaxFrame) + ", not \"" + text + "\"";
        return false;
    }
    out = int(v);
    return true;
}

bool
SIMHOST_CommandLine::parse(const std::vector<std::string> &args)
{
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string &a = args[i];
        // Takes the next argument whatever it looks like, even one with a dash, and moves i so
        // that the loop does not read it again. A second call takes the argument after that.
        auto value = [&](const char *what, std::string &out) {
            if (i + 1 >= args.size())
            {
                myError = a + " needs " + what;
                return false;
            }
            out = args[++i];
            return true;
        };
        if (options && a == "--")
            options = false;
        else if (options && (a == "-h" || a == "--help"))
            myHelp = true;
        else if (options && a == "-f")
        {
            std::string first, last;
            // Both values are taken before either is checked, so "-f x" reports a missing frame
            // and not a bad number. The first failing call has set myError.
            if (!value("the first and the last frame", first) ||
                !value("the first and the last frame", last) ||
                !frameNumber(first, "first frame", myFirst) ||
                !frameNumber(last, "last frame", myLast))
                return false;
            // Equal frames are allowed and mean a single one.
            if (myLast < myFirst)
            {
                myError = "the last frame comes before the first";
                return false;
            }
            myHasFrames = true;
        }
        else if (options && a == "-b")
        {
            std::string frame;
            if (!value("a frame", frame) || !frameNumber(frame, "frame to go back to", myBack))
                return false;
        }
        else if (options && a == "-P")
            myProgressDialog = true;
        else if (options && a == "-t")
        {
            myListTypes = true;
            // The type is optional, so the next argument is taken only if it is not empty and has
            // no leading dash. In "-t scene.json" the file name is thus read as a type.
            if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
                myListType = args[++i];
        }
        else if (options && a == "-s")
        {
            if (!value("a file name", mySave))
                return false;
        }
        else if (options && a == "-l")
        {
            if (!value("a file name", myLoad))
                return false;
        }
        else if (options && a == "-g")
        {
            // The pattern is checked while parsing, so one without $F is refused before any frame
            // is reached.
            if (!value("a file name pattern", myGeometry) ||
                !SIMHOST_GeometryWriter::checkPattern(myGeometry, myError))
                return false;
        }
        else if (options && a.size() > 1 && a[0] == '-')
        {
            // A lone "-" does not come here but counts as the scene file, as does any argument
            // after "--".
            myError = "unknown option " + a;
            return false;
        }
        else if (!myScene.empty())
        {
            myError = "only one scene file may be given";
            return false;
        }
        else
            myScene = a;
    }
    // Help needs no scene, but a fault found in the loop has already returned false, even when -h
    // came before it.
    if (myHelp)
        return true;
    if (myListTypes)
    {
        // Only a scene file conflicts with -t; other options given with it are accepted.
        if (!myScene.empty())
        {
            myError = "-t takes no scene file";
            return false;
        }
        return true;
    }
    if (myScene.empty())
    {
        myError = "no scene file given";
        return false;
    }
    return true;
}
