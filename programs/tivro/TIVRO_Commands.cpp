/*
 * Gives the viewer its script commands and custom menus. installViewerCommands builds the director
 * and the command manager, installs a table of callbacks and then reads the menu files. Callbacks
 * take their words and options from CMD_Args and act on the first window or on all windows; many
 * print the current state when given no arguments, and most malformed arguments are dropped
 * without a message. A picked menu entry goes from its value through customMenuPicked and
 * runScriptFile back into the same command manager, which also runs the lines typed in the
 * textport. The state lives in process-wide pointers filled on first use.
 */
#include "TIVRO_Commands.h"

#include "CMD_Manager.h"
#include "IMGUI_Histogram.h"
#include "IMGUI_View2D.h"
#include "OP_Director.h"
#include "SI_MessageDialog.h"
#include "SI_Textport.h"
#include "TIL_ImageSource.h"
#include "TIVRO_Audio.h"
#include "TIVRO_LoadFile.h"
#include "TIVRO_Playback.h"
#include "IMGUI_ViewerManager.h"
#include "TIVRO_WindowContext.h"
#include "UI_HotkeyManager.h"
#include "UI_Manager.h"
#include "UI_Menu.h"
#include "UI_MenuItem.h"
#include "UI_Value.h"
#include "UT_PathSearch.h"
#include "UT_String.h"
#include "UT_StringArray.h"
#include "UT_Version.h"
#include "UT_WorkArgs.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <ostream>

namespace
{
// Both stay null until installViewerCommands runs; a non-null theCommands is also the mark that
// installation has been done.
OP_Director *theDirector = nullptr;
CMD_Manager *theCommands = nullptr;
// Grows in step with the three lists below, so one index finds an entry's label, script, value and
// item.
std::vector<TIVRO_Commands::MenuEntry> theMenuEntries;

// The custom menus, entry i of each list for menu entry i; they last as
// long as the process.
UT_StringArray *customMenuScripts = nullptr;
// The address of a value is the key by which customMenuPicked finds its entry, so a value must
// stay in place while menus can still fire.
std::vector<UI_Value *> *customMenuValues = nullptr;
std::vector<UI_MenuItem *> *customMenuItems = nullptr;
// The look of a menu entry.
const int theMenuItemLook = 78;

// The object whose handler receives the custom menu values' changes.
class tivro_CommandObj : public UI_Object
{
};
tivro_CommandObj theCommandObj;
SI_Textport *theTextport = nullptr;

// Menu files and their lines are bounded.
const size_t theMaxMenuLine = 1 << 16;
// At this count readMenuFile stops and keeps the entries it has read so far.
const int theMaxMenuLines = 100000;

// Frames beyond this are refused as command values (their times and
// frame numbers must stay within an int).
const double theMaxFrame = 1e9;

// Frames count from 1 and the half rounds to the nearest, which absorbs float error in the time:
// at 24 fps, 0.5 sec. gives floor(12 + 1 + 0.5) = 13. The clamp comes before the cast because
// converting a double outside int's range is undefined; a time that is not finite gives frame 1.
int
frameOf(float t)
{
    const double f = std::floor(double(t) * theFrameRate + 1 + 0.5);
    return std::isfinite(f) ? int(std::max(-theMaxFrame, std::min(theMaxFrame, f))) : 1;
}

// Null while no window exists, so callers test the result before using it.
TIVRO_WindowContext *
firstManager()
{
    return TIVRO_WindowContext::firstWindow();
}

// The list is returned by value, so a command loops over the windows as they stood when it asked.
std::vector<TIVRO_WindowContext *>
everyManager()
{
    return TIVRO_WindowContext::everyWindow();
}

// A whole decimal number (or a real one when real is set); false for
// anything else.
bool
number(const char *word, double &value)
{
    // The only refusal that leaves value untouched; the later ones have already overwritten it, so
    // a caller must not rely on value after false.
    if (!word || !*word)
        return false;
    char *end = nullptr;
    // strtod leaves end at the first character it could not use, so "12abc" is refused while "1e3"
    // passes as 1000. It also reads "inf" and "nan", which the finite test turns away.
    value = std::strtod(word, &end);
    return end && *end == '\0' && std::isfinite(value);
}

void
printCurrent(CMD_Args &args)
{
    args.out() << "Frame " << frameOf(theCurrentTime) << " (" << theCurrentTime << "sec.)\n";
}

// argc counts the command word, so 1 means that no argument was given. A frame becomes a time by
// the inverse of frameOf: frame 25 at 24 fps is 24 / 24 = 1 sec.
void
cmdFcur(CMD_Args &args)
{
    double f;
    if (args.argc() == 1)
        printCurrent(args);
    else if (args.argc() == 2 && number(args(1), f) && std::fabs(f) < theMaxFrame)
        if (TIVRO_WindowContext *v = firstManager())
            v->manager().gotoTime(float((f - 1) / theFrameRate));
}

// The bound is tested on the time multiplied by the rate, as it is the resulting frame number that
// must stay in range: 1e8 sec. at 24 fps would be frame 2.4e9 and is refused.
void
cmdTcur(CMD_Args &args)
{
    double t;
    if (args.argc() == 1)
        printCurrent(args);
    else if (args.argc() == 2 && number(args(1), t) && std::fabs(t * theFrameRate) < theMaxFrame)
        if (TIVRO_WindowContext *v = firstManager())
            v->manager().gotoTime(float(t));
}

// Unlike gotoTime, frameRangeChanged is handed frame numbers and not times. The two ends go on in
// the order typed.
void
cmdFrange(CMD_Args &args)
{
    double a, b;
    if (args.argc() == 1)
        args.out() << "Frame range: " << frameOf(theStartTime) << " to " << frameOf(theEndTime)
                   << "\n";
    else if (args.argc() == 3 && number(args(1), a) && number(args(2), b) &&
             std::fabs(a) < theMaxFrame && std::fabs(b) < theMaxFrame)
        if (TIVRO_WindowContext *v = firstManager())
            v->manager().frameRangeChanged(float(a), float(b));
}

void
printRange(CMD_Args &args)
{
    std::ostream &os = args.out();
    os << " Number of Frames: " << (frameOf(theEndTime) - frameOf(theStartTime) + 1) << "\n";
    os << "Frames Per Second: " << theFrameRate << "\n";
    os << "       Start Time: " << theStartTime << " sec.\n";
    // The end time is that of the last frame's start, so one frame's duration is added: frames 1
    // to 24 at 24 fps end at 23/24 sec. and last 1 sec.
    os << "       Total Time: " << (theEndTime - theStartTime + 1 / theFrameRate) << " sec.\n";
}

// A range of count frames from the frame of the start time.
void
setFrameCount(double count)
{
    // Callers keep count below 1e9 in size, so the cast is defined, and with frameOf's clamp the
    // sum first + n - 1 stays under 2e9, within an int. A count that rounds to less than 1 changes
    // nothing; 48 from frame 1 gives the range 1 to 48.
    const int n = int(std::floor(count + 0.5));
    TIVRO_WindowContext *v = firstManager();
    if (n < 1 || !v)
        return;
    const int first = frameOf(theStartTime);
    v->manager().frameRangeChanged(float(first), float(first + n - 1));
}

void
cmdFset(CMD_Args &args)
{
    double n;
    if (args.argc() == 1)
        printRange(args);
    else if (args.argc() == 2 && number(args(1), n) && std::fabs(n) < 1e9)
        setFrameCount(n);
}

// A length in seconds is turned into whole frames: at 24 fps, 1.99 sec. is 47.76 frames and
// becomes 48.
void
cmdTset(CMD_Args &args)
{
    double len;
    if (args.argc() == 1)
        printRange(args);
    else if (args.argc() == 2 && number(args(1), len) && std::fabs(len * theFrameRate) < 1e9)
        setFrameCount(std::floor(len * theFrameRate + 0.5));
}

void
cmdFps(CMD_Args &args)
{
    double rate;
    if (args.argc() == 1)
        args.out() << "FPS = " << theFrameRate;
    else if (args.argc() == 2 && number(args(1), rate) && rate > 0 && rate < 1e6)
        if (TIVRO_WindowContext *v = firstManager())
            v->setFrameRate(float(rate));
}

void
warn(CMD_Args &args, char letter, const char *rest)
{
    args.out() << "WARNING: The -" << letter << " flag is for compatibility with Corvane only and\n"
               << "         does nothing in tivro - " << rest << "\n";
}

// Text that is no number gives 0, which the callers' tests for a value above 0 then refuse like
// any other unusable value.
double
decimal(const CMD_Args &args, int letter)
{
    double v;
    return number(args.argp(letter), v) ? v : 0;
}

// Works in stages: warn about the options without effect, apply the others to each window, work
// out whether anything was given, then either refresh the windows or print the state. An option
// with an unusable value counts as not given, so "fplayback -f 0" prints the state.
void
cmdFplayback(CMD_Args &args)
{
    bool any = false;
    // True when the option is there with a usable value, which is left in value. A value of -1 is
    // treated as if the option were absent.
    auto given = [&](int letter, int &value) {
        if (!args.found(letter))
            return false;
        value = TIVRO_Commands::parseOnOffValue(args, letter);
        return value != -1;
    };
    const std::vector<TIVRO_WindowContext *> all = everyManager();
    int value;
    const struct
    {
        char letter;
        const char *rest;
    } ignored[] = {{'i', "integer frames are always used."},
                   {'e', "range is never restricted."},
                   {'h', "range slider is always shown."},
                   {'k', "keys are never shown."}};
    // Kept out of the window loop so that a warning is printed once however many windows are open.
    // These options also count as given, which suppresses the state listing.
    for (const auto &w : ignored)
        if (given(w.letter, value))
        {
            warn(args, w.letter, w.rest);
            any = true;
        }
    for (TIVRO_WindowContext *v : all)
    {
        TIVRO_Playback *bar = v->getPlaybar();
        if (given('r', value))
            bar->setRealTime(value);
        if (given('t', value))
            bar->setShowTicks(value);
        if (given('a', value))
            bar->setShowAudio(value);
        if (args.found('f'))
        {
            const double f = decimal(args, 'f');
            if (f > 0 && f < 1e6)
                bar->setRealTimeFactor(float(f));
        }
        if (args.found('s'))
        {
            const double s = decimal(args, 's');
            if (s > 0 && s < 1e6)
                bar->setPlayEvery(float(s));
        }
    }
    // Asked again outside the window loop so that the answer does not depend on a window being
    // open. The limits for -f and -s must match those in the loop, or a refused value would pass
    // for a change.
    for (int letter : {'r', 't', 'a'})
        if (given(letter, value))
            any = true;
    if ((args.found('f') && decimal(args, 'f') > 0 && decimal(args, 'f') < 1e6) ||
        (args.found('s') && decimal(args, 's') > 0 && decimal(args, 's') < 1e6))
        any = true;
    if (any)
    {
        // A second pass, so that no window is refreshed before all the bars have their new
        // settings.
        for (TIVRO_WindowContext *v : all)
        {
            v->syncRateValues();
            v->getPlaybar()->updateFromManager();
        }
        return;
    }
    // The listing describes the first window's bar, and nothing is printed when there is no
    // window.
    TIVRO_WindowContext *first = firstManager();
    if (!first)
        return;
    TIVRO_Playback *bar = first->getPlaybar();
    std::ostream &os = args.out();
    os << "Integer frame values\n";
    if (bar->getRealTime())
        os << "Real-time playback (" << bar->getRealTimeFactor() << " factor)\n";
    else
        os << "Playback every " << bar->getPlayEvery() << " frames\n";
    os << (theShowTicks ? "Show " : "Hide ") << "Ticks\n";
    os << (theShowAudio ? "Show " : "Hide ") << "Audio\n";
}

void
cmdPlay(CMD_Args &args)
{
    TIVRO_WindowContext *v = firstManager();
    if (!v)
        return;
    // Stays -1 when no mode option is given, which leaves the play mode as it is. With several
    // given, -l wins over -1, and -1 over -z.
    int mode = -1;
    if (args.found('l'))
        mode = 0;
    else if (args.found('1'))
        mode = 1;
    else if (args.found('z'))
        mode = 2;
    if (mode >= 0)
    {
        // The qualified call runs SI_Playback's own setPlayMode even if the bar's class overrides
        // it. The window is then told the same mode, so both must be called together.
        SI_Playback::setPlayMode(v->getPlaybar(), mode);
        v->setLoopValue(mode);
    }
    // With neither option the direction is 2; -s wins over -r when both are given.
    const int direction = args.found('s') ? 1 : args.found('r') ? 0 : 2;
    v->getPlaybar()->setPlayDirection(direction);
}

void
cmdVersion(CMD_Args &args)
{
    if (args.found('b'))
    {
        args.out() << UTgetFullVersion() << "\n";
        return;
    }
    args.out() << "Tivro Version " << UTgetFullVersion();
    if (args.found('n'))
        args.out() << "\n";
    else
        args.out() << " (Compiled on " << "Jul 10 2007" << ")\n";
}

// The words after the options are joined with single blanks into the text. Without -b a message
// dialog opens and nothing is printed; with it a prompt opens and the answer goes to the command's
// output.
void
cmdMessage(CMD_Args &args)
{
    std::string text;
    for (int i = 1; i < args.argc(); ++i)
        text += (i > 1 ? " " : "") + std::string(args(i));
    const char *help = args.found('h') ? args.argp('h') : nullptr;
    const char *title = args.found('t') ? args.argp('t') : nullptr;
    if (!args.found('b'))
    {
        SIopenMessageDialog(text.c_str(), 0, help, title);
        return;
    }
    // Splits the labels at commas and stores the last one when it meets the terminating null.
    // Empty labels are kept, so "Yes,,No" makes three buttons and the printed index still matches
    // the position in the list.
    std::vector<std::string> words;
    std::string cur;
    for (const char *p = args.argp('b');; ++p)
    {
        if (*p == ',' || !*p)
        {
            words.push_back(cur);
            cur.clear();
            if (!*p)
                break;
        }
        else
            cur += *p;
    }
    // The pointers are taken after words is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling. The null added below ends the array, as no count
    // is passed.
    std::vector<const char *> buttons;
    for (const std::string &w : words)
        buttons.push_back(w.c_str());
    buttons.push_back(nullptr);
    double d;
    // -1 stands for no default, also when the -d value is not a number.
    const int def = args.found('d') && number(args.argp('d'), d) ? int(d) : -1;
    const int chosen = SIopenPromptDialog(text.c_str(), buttons.data(), 0, def, help, title);
    // -p prints the chosen label instead of its index. An answer outside the list has no label, so
    // its number is printed even then.
    if (args.found('p') && chosen >= 0 && chosen < int(words.size()))
        args.out() << words[size_t(chosen)] << "\n";
    else
        args.out() << chosen << "\n";
}

// Shared by the three sequence commands, which differ in the mode: loadseq passes 1, or 0 with -r,
// prependseq 2 and appendseq 3. It needs exactly one file argument and a window, and otherwise
// does nothing.
void
loadSequence(CMD_Args &args, int mode)
{
    TIVRO_WindowContext *v = firstManager();
    if (args.argc() != 2 || !v)
        return;
    int first = 1, last = 1;
    const bool range = args.found('f');
    if (range)
    {
        double a, b;
        // Both ends are needed, and one bad value abandons the whole load rather than loading
        // without a range. The bounds come before the casts to int.
        if (!number(args.argp('f', 0), a) || !number(args.argp('f', 1), b) ||
            std::fabs(a) > 1e9 || std::fabs(b) > 1e9)
            return;
        first = int(a);
        last = int(b);
        // The ends may come in either order: "-f 20 5" loads 5 to 20.
        if (first > last)
            std::swap(first, last);
    }
    v->getLoadDialog()->loadFile(args(1), mode, nullptr, !args.found('u'), range, first, last);
}

void
cmdLoadseq(CMD_Args &args)
{
    loadSequence(args, args.found('r') ? 0 : 1);
}

void
cmdAppendseq(CMD_Args &args)
{
    loadSequence(args, 3);
}

void
cmdPrependseq(CMD_Args &args)
{
    loadSequence(args, 2);
}

void
cmdSeqls(CMD_Args &args)
{
    TIVRO_WindowContext *v = firstManager();
    for (int i = 0; v && i < v->manager().getNumSources(); ++i)
    {
        TIL_ImageSource *src = v->manager().getSource(i);
        if (!args.found('f'))
        {
            args.out() << src->getSourceName() << "\n";
            continue;
        }
        std::string name;
        // With -f each '*' in the full name is written as "$F", the form the command line reads as
        // a frame pattern: "a.*.pic" is listed as "a.$F.pic".
        for (char c : src->getFullSourceName())
            name += c == '*' ? std::string("$F") : std::string(1, c);
        args.out() << name << "\n";
    }
}

// setAudioSettings takes the whole set at once, so the current values are copied first and the
// options replace just their own. Without a usable option or file argument, the settings are
// printed instead.
void
cmdLoadaudio(CMD_Args &args)
{
    if (args.argc() > 2)
        return;
    const TIVRO_Audio::Settings &now = TIVRO_Audio::getAudioSettings();
    // A copy of its own, as now refers to the settings held by TIVRO_Audio and setAudioSettings is
    // later handed this string's characters.
    std::string file = now.file;
    int frame = now.frame;
    float time = now.time;
    float volume = now.volume;
    int sustain = now.sustain;
    int useRate = now.useRate;
    int rate = now.rate;
    // No option changes the scrub rate; it is carried along so that setting the others does not
    // lose it.
    int scrubRate = now.scrubRate;
    bool mute = now.mute;
    bool any = false;
    if (args.argc() == 2)
    {
        file = args(1);
        any = true;
    }
    // Tested after the file argument, so -u wins when both are given.
    if (args.found('u'))
    {
        if (args.argc() == 2)
            args.out() << "WARNING: Audio file will be ignored because of the -u (unload audio) flag.\n";
        file.clear();
        any = true;
    }
    double v;
    // A value that is not a number leaves both the setting and any alone. Fractions go down to the
    // frame below, so 10.7 gives 10 and -1.5 gives -2.
    if (args.found('f') && number(args.argp('f'), v) && std::fabs(v) <= 1e9)
    {
        frame = int(std::floor(v));
        any = true;
    }
    if (args.found('t') && number(args.argp('t'), v))
    {
        time = float(v);
        any = true;
    }
    if (args.found('v') && number(args.argp('v'), v))
    {
        // A negative volume is taken as silence.
        volume = v < 0 ? 0.0f : float(v);
        any = true;
    }
    if (args.found('s'))
    {
        sustain = TIVRO_Commands::parseOnOffValue(args, 's') != 0;
        any = true;
    }
    if (args.found('S'))
    {
        useRate = TIVRO_Commands::parseOnOffValue(args, 'S') != 0;
        any = true;
    }
    if (args.found('F') && number(args.argp('F'), v) && v <= 1e9)
    {
        // Raised to at least 1, so 0.5 and negative rates both give 1; a rate above 1e9 is
        // ignored, as it might not fit an int.
        rate = v < 1 ? 1 : int(v);
        any = true;
    }
    if (args.found('m'))
    {
        mute = TIVRO_Commands::parseOnOffValue(args, 'm') != 0;
        any = true;
    }
    if (any)
    {
        TIVRO_Audio::setAudioSettings(file.c_str(), frame, time, volume, sustain, useRate, rate, scrubRate,
                                      mute);
        return;
    }
    if (file.empty())
    {
        args.out() << "No audio is loaded.\n";
        return;
    }
    args.out() << "Audio file: " << file << "\n"
               << "Audio time " << time << " is at frame " << frame << "\n"
               << "Volume level: " << volume << "\n"
               << "Sustain is " << (sustain ? "on" : "off") << "\n"
               << "Scrub rate is " << scrubRate << "\n";
    if (useRate)
        args.out() << "Audio is synchronized to " << rate << " fps\n";
}

void
cmdSetplane(CMD_Args &args)
{
    if (args.argc() != 2)
        return;
    double index = 0;
    // The reset is needed because number may have written a partial value before refusing the
    // text: "3x" leaves 3 there.
    if (args.found('i') && !number(args.argp('i'), index))
        index = 0;
    for (TIVRO_WindowContext *v : everyManager())
        v->manager().setDisplayPlane(args(1), int(index), true);
}

void
cmdSetcomp(CMD_Args &args)
{
    // -1 is passed on when no channel option is given. With several, the first in the order r, g,
    // b, a wins.
    int comp = -1;
    if (args.found('r'))
        comp = 0;
    else if (args.found('g'))
        comp = 1;
    else if (args.found('b'))
        comp = 2;
    else if (args.found('a'))
        comp = 3;
    // The view and the histogram hold the component separately, so both are set and told of the
    // change before the window is redrawn.
    for (TIVRO_WindowContext *v : everyManager())
    {
        v->manager().getView2D()->setPlaneComponent(comp);
        v->manager().getView2D()->planeSelectChanged();
        v->manager().getHistogram()->setPlaneComponent(comp);
        v->manager().getHistogram()->planeMaskChanged();
        v->refresh(true);
    }
}

void
cmdTivrofit(CMD_Args &)
{
    for (TIVRO_WindowContext *v : everyManager())
        v->manager().fitViewer(false);
}

void
cmdTivrohome(CMD_Args &args)
{
    for (TIVRO_WindowContext *v : everyManager())
    {
        v->manager().getView2D()->home(args.found('e'));
        v->refresh(true);
    }
}

void
listProfiles(std::ostream &os)
{
    // Unused slots have an empty name and are left out of the list.
    for (int i = 0; i < 10; ++i)
        if (*IMGUI_ProfileDialog::getProfileName(i))
            os << IMGUI_ProfileDialog::getProfileName(i) << "\n";
}

void
cmdTivroprofile(CMD_Args &args)
{
    if (args.argc() == 1)
    {
        listProfiles(args.out());
        return;
    }
    if (args.argc() != 2)
        return;
    // Stops at the first window that refuses the name, so the message appears once and not for
    // each window. The message goes to the error stream but the list to the normal output.
    for (TIVRO_WindowContext *v : everyManager())
        if (!v->manager().getProfileDialog().applyProfile(args(1)))
        {
            args.err() << "No profile named " << args(1) << "\n"
                       << "Available profiles: \n";
            listProfiles(args.out());
            return;
        }
}
} // namespace

// May be called freely, as getCommandManager does before each use. The menus are read last, when
// the director and the commands are already in place.
void
TIVRO_Commands::installViewerCommands()
{
    if (theCommands)
        return;
    theDirector = new OP_Director;
    OPsetDirector(theDirector);
    theDirector->getChannelManager()->setSamplesPerSec(theFrameRate);
    theCommands = new CMD_Manager("tivro", 0);
    // An option letter is followed by one ':' for each value it takes. "f::ru" thus gives -f two
    // values and -r and -u none; loadSequence reads a second -f value, so its strings must keep
    // both colons.
    struct
    {
        const char *name;
        const char *options;
        void (*cb)(CMD_Args &);
    } const table[] = {
        {"fcur", "", cmdFcur},
        {"tcur", "", cmdTcur},
        {"frange", "", cmdFrange},
        {"fset", "", cmdFset},
        {"tset", "", cmdTset},
        {"fps", "", cmdFps},
        {"fplayback", "i:r:f:e:h:t:a:k:s:", cmdFplayback},
        {"play", "rslz1", cmdPlay},
        {"version", "bn", cmdVersion},
        {"message", "b:d:t:h:p", cmdMessage},
        {"loadseq", "f::ru", cmdLoadseq},
        {"appendseq", "f::u", cmdAppendseq},
        {"prependseq", "f::u", cmdPrependseq},
        {"seqls", "f", cmdSeqls},
        {"loadaudio", "f:F:m:t:v:s:S:u", cmdLoadaudio},
        {"setplane", "i:", cmdSetplane},
        {"setcomp", "rgba", cmdSetcomp},
        {"tivrofit", "", cmdTivrofit},
        {"tivrohome", "e", cmdTivrohome},
        {"tivroprofile", "", cmdTivroprofile},
    };
    for (const auto &c : table)
        theCommands->installCommand(c.name, c.options, c.cb, true);
    loadCustomMenus();
}

CMD_Manager *
TIVRO_Commands::getCommandManager()
{
    installViewerCommands();
    return theCommands;
}

std::string
TIVRO_Commands::sourceCommand(const std::string &path)
{
    // One quoted word whatever the name holds.
    std::string out = "source \"";
    // Quotes and backslashes get a backslash in front, so that a quote in the name cannot end the
    // word early: a"b becomes "a\"b" in the command.
    for (char c : path)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// Going through getCommandManager installs the commands when that has not happened yet. A null
// path is run as an empty name, and the result is what the source command reports.
bool
TIVRO_Commands::runScriptFile(const char *path)
{
    const bool ok = getCommandManager()->execute(sourceCommand(path ? path : "").c_str(), false,
                                                 nullptr, nullptr);
    // A script's output shows when it has run, also in a pipe or a file.
    std::cout.flush();
    std::cerr.flush();
    return ok;
}

// The option must have been found, since its value goes straight to strcasecmp, which cannot take
// null.
int
TIVRO_Commands::parseOnOffValue(const CMD_Args &args, int letter)
{
    const char *v = args.argp(letter);
    if (strcasecmp(v, "on") == 0)
        return 1;
    if (strcasecmp(v, "off") == 0)
        return 0;
    char *end = nullptr;
    // Unlike number, this accepts trailing text: "12abc" gives 12. strtol returns its extreme
    // values on overflow, so the bounds catch those too and the cast to int is defined. Callers
    // that want a switch compare the result with 0.
    const long n = std::strtol(v, &end, 10);
    if (end == v || n > 1000000000L || n < -1000000000L)
        return 0;
    return int(n);
}

// Entries are added to those already in the list, and lines that do not fit the form are skipped
// without a message.
void
TIVRO_Commands::readMenuFile(const char *path, std::vector<MenuEntry> &entries)
{
    std::ifstream in(path ? path : "");
    if (!in)
        return;
    UT_String file(path);
    file.harden();
    UT_String dir, base;
    file.splitPath(dir, base);
    const CH_Manager *ch = CHgetManager();
    std::string line;
    for (int n = 0; n < theMaxMenuLines && in; ++n)
    {
        // A line past the bound ends the file.
        line.clear();
        char c;
        bool any = false;
        // Read by character so that a huge line is never held whole. The test lets in one
        // character past the bound, which is how the check below tells a line that is too long
        // from one of exactly the allowed length.
        while (line.size() <= theMaxMenuLine && in.get(c))
        {
            any = true;
            if (c == '\n')
                break;
            line += c;
        }
        // any tells an empty line, which is skipped further down, from the end of the file. A last
        // line without a newline still counts.
        if (!any || line.size() > theMaxMenuLine)
            break;
        UT_String text(line.c_str());
        text.harden();
        UT_WorkArgs words;
        // The count is tested first, so words(0) is looked at only when it exists.
        if (text.parseInPlace(words) != 3 || words(0)[0] == '#')
            continue;
        MenuEntry e;
        e.myLabel = words(0);
        e.myKey = words(2);
        e.myHotkey = std::string("tivro.menu.") + words(2);
        std::string script = ch->expandString(words(1), theCurrentTime);
        // Tested after expansion, so a variable that yields an absolute path keeps it. Otherwise
        // "fix.cmd" in a menu file under /site becomes /site/fix.cmd; an empty result stays empty.
        if (!script.empty() && script[0] != '/')
        {
            const std::string joined = std::string(dir.nonNullBuffer()) + "/" + script;
            UT_String full(joined.c_str());
            full.harden();
            full.collapseAbsolutePath();
            script = full.nonNullBuffer();
        }
        e.myScript = script;
        entries.push_back(e);
    }
}

// Appends to all the lists in the same pass, which keeps their indices equal; adding to one alone
// would make later picks run the wrong script. With two entries from one file and three from the
// next, the indices run from 0 to 4.
void
TIVRO_Commands::addCustomMenuEntries(const std::vector<MenuEntry> &entries)
{
    if (!customMenuScripts)
    {
        customMenuScripts = new UT_StringArray;
        customMenuValues = new std::vector<UI_Value *>;
        customMenuItems = new std::vector<UI_MenuItem *>;
    }
    for (const MenuEntry &e : entries)
    {
        theMenuEntries.push_back(e);
        customMenuScripts->append(e.myScript.c_str());
        UI_Value *value = new UI_Value(0.0);
        customMenuValues->push_back(value);
        value->addInterest(&theCommandObj, [](UI_Value *v) { customMenuPicked(v); });
        // The hotkey's name is registered with its key before the menu item below refers to that
        // name.
        UI_HotkeyManager::getInstance().addCustomMenuHotkey(e.myHotkey.c_str(), e.myKey.c_str());
        UI_MenuItem *item = new UI_MenuItem(e.myLabel.c_str(), theMenuItemLook);
        item->setValue(value);
        item->assignHotkey(e.myHotkey.c_str(), true);
        customMenuItems->push_back(item);
    }
}

// Nothing checks for duplicates, so a second call would add the same entries again;
// installViewerCommands calls this once, behind its own guard.
void
TIVRO_Commands::loadCustomMenus()
{
    const UT_PathSearch *search = UT_PathSearch::getInstance(UT_CORVANE_PATH);
    if (!search)
        return;
    UT_StringArray files;
    search->findAllFiles("Tivromenu", files);
    for (int i = 0; i < files.entries(); ++i)
    {
        std::vector<MenuEntry> entries;
        readMenuFile(files(i).nonNullBuffer(), entries);
        addCustomMenuEntries(entries);
    }
}

// Hands over the shared item pointers and not copies, so each menu given here shows the same
// items. The list is null until addCustomMenuEntries has first run.
void
TIVRO_Commands::appendCustomMenuItems(UI_Menu *menu)
{
    if (!menu || !customMenuItems)
        return;
    for (UI_MenuItem *item : *customMenuItems)
        menu->addItem(item);
}

const std::vector<TIVRO_Commands::MenuEntry> &
TIVRO_Commands::getCustomMenuEntries()
{
    return theMenuEntries;
}

// Looks the value up by address and uses its index to find the script. It returns straight after
// the run, since the loop's vectors may have grown meanwhile.
bool
TIVRO_Commands::customMenuPicked(UI_Value *value)
{
    if (!customMenuValues)
        return false;
    for (size_t i = 0; i < customMenuValues->size(); ++i)
        if ((*customMenuValues)[i] == value)
        {
            // The script path is copied: the script may add entries.
            const std::string script = (*customMenuScripts)(int(i)).nonNullBuffer();
            runScriptFile(script.c_str());
            return true;
        }
    return false;
}

SI_Textport *
TIVRO_Commands::getTextport()
{
    if (!theTextport)
    {
        theTextport = new SI_Textport(0, 1);
        theTextport->initApplication(UI_Manager::getManager(), 0, nullptr);
        // Typed lines write to the textport's own streams, while runScriptFile passes none. The
        // manager is fetched for each line, so the textport works even if the commands were not
        // installed before.
        theTextport->setCommandFunction([](const std::string &line, std::ostream &out, std::ostream &err) {
            getCommandManager()->execute(line.c_str(), true, &out, &err);
        });
    }
    return theTextport;
}

void
TIVRO_Commands::openTextport()
{
    getTextport()->open(1, 0);
}
