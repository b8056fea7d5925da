/*
 * Shows the progress of another process in a small window by reading a shared memory block keyed
 * by that process's id. initApplication() parses the arguments, attaches the block, loads the
 * saved place, builds the window and makes the first poll(); each poll() copies progress and texts
 * into UI values and arms a timer for the next while the process lives. Data goes the other way
 * through setControl(), which the Pause and Interrupt values reach by their interests. SIGTERM
 * only sets a flag, and the event loop then saves the window's place and terminates.
 */
#include "Popdialog.h"

#include "SI_ProgressMeter.h"
#include "UI_Label.h"
#include "UI_Manager.h"
#include "UI_Spinner.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"
#include "UT_Process.h"
#include "UT_Signal.h"

#include <getopt.h>
#include <signal.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Set once the block is attached and cleared by the destructor; terminateRequested() saves the
// window's place only while it is set.
Popdialog *theDialog = nullptr;
volatile sig_atomic_t theTermRequested = 0;

// A whole positive process id, or 0.
int32
parsePid(const char *text)
{
    if (!text || !*text)
        return 0;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // "12x" fails on the leftover x and "99999999999" on errno or the range, so the cast below
    // cannot truncate.
    if (errno != 0 || !end || *end != '\0' || v <= 0 || v > INT32_MAX)
        return 0;
    return int32(v);
}
} // namespace

Popdialog::Popdialog()
    : AP_Interface("Percent completion application"), UT_SharedMem(nullptr, 0, 0),
      myTitle(""), myText(""), myInterrupt(0.0), mySecondText(""), myX(4.0), myY(5.0),
      myProgress(0.0), mySecondProgress(0.0), myPause(0.0), myTimeLabel(nullptr),
      myTimeCell(nullptr), myWindow(nullptr), myManager(nullptr), myPid(-1), mySecondMeter(0),
      myRasterSpinner(0), myButtons(1), myQuitInterest(false)
{
    // Elapsed time therefore counts from the creation of the dialog, not from the start of the
    // host's operation.
    myStopWatch.start();
}

Popdialog::~Popdialog()
{
    if (theDialog == this)
        theDialog = nullptr;
    mySignals.reset();
    // Asks for the current manager, since the stored pointer alone does not show whether it still
    // exists. The callback and symbols refer to this object, so they are withdrawn before its
    // members go.
    if (UI_Manager *m = UI_Manager::getManager())
    {
        if (myWindow)
            m->deleteWindow(myWindow);
        if (myQuitInterest && m->getQuitValue())
            m->getQuitValue()->removeInterest(this);
        if (myManager == m)
        {
            m->setSignalCallback(nullptr);
            m->setValueSymbol("Xlocation", nullptr);
            m->setValueSymbol("Ylocation", nullptr);
        }
    }
    *myAlive = false;
}

void
Popdialog::getSignalList(int *list, int size)
{
    if (list && size > 0)
        list[0] = 0;
}

void
Popdialog::usage(const char *program)
{
    myManager->errorMessage(UI_Manager::ERROR, "Usage: %s <title> <pid>", program);
}

// -1 means that no help was asked for and the start goes on; 0 or 1 is the exit status after the
// help text. The scan covers the operands too, so a title of "-h" also asks for help.
int
Popdialog::answerCommandLine(int argc, const char **argv)
{
    bool help = false;
    for (int i = 1; i < argc && !help; ++i)
        help = std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0;
    if (!help)
        return -1;
    std::fputs("Usage: popdialog [-t] [-o] [-i] <title> <pid>\n"
               "Shows the progress of the host process <pid> from the progress block it\n"
               "keeps (keyed by its process id), in a window titled <title>.\n"
               "  -t  a second progress meter with its text\n"
               "  -o  the busy spinner drawn as a raster\n"
               "  -i  no \"Pause\" toggle and \"Interrupt\" button\n"
               "\"Pause\" holds the host's operation until pressed again; \"Interrupt\" asks\n"
               "the host to stop it.  The window ends with its host, or on SIGTERM, which\n"
               "keeps its place in $HOME/corvane9.0/.popdialog.\n"
               "  -h, --help  show this help\n",
               stdout);
    // Output is buffered, so a write error may appear only at the flush; without it the status
    // could be 0 for lost text.
    const int status = std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    if (status)
        std::fprintf(stderr, "popdialog: cannot write the usage to standard output\n");
    return status;
}

void
Popdialog::initApplication(UI_Manager *uims, int argc, const char **argv)
{
    myManager = uims;
    const char *program = argc > 0 ? argv[0] : "popdialog";
    optind = 0; // a fresh scan
    opterr = 0;
    int c;
    while ((c = ::getopt(argc, const_cast<char *const *>(argv), "toi")) != -1)
    {
        switch (c)
        {
        case 't':
            mySecondMeter = 1;
            break;
        case 'o':
            myRasterSpinner = 1;
            break;
        case 'i':
            myButtons = 0;
            break;
        default:
        {
            usage(program);
            const char bad[2] = {char(optopt), '\0'};
            ::syslog(LOG_ERR, "Corvane popdialog: Invalid arg: %s", optarg ? optarg : bad);
            return;
        }
        }
    }
    // Exactly two operands remain after this test, so argv[argc - 1] below is the pid.
    if (argc - optind != 2)
    {
        usage(program);
        return;
    }
    myTitle.setValue(argv[optind]);
    myTitle.changed();
    // A pid of 0 or less would name a process group: not a host.
    myPid = parsePid(argv[argc - 1]);
    if (myPid <= 0)
    {
        myManager->errorMessage(UI_Manager::ERROR, "%s: the process id must be a whole positive number, not \"%s\"",
                                program, argv[argc - 1]);
        usage(program);
        return;
    }

    setKey(myPid);
    if (!getMemory(1))
    {
        const int err = errno;
        ::syslog(LOG_ERR, "Corvane popdialog: Couldn't access shared mem: %d", 0);
        std::fprintf(stderr, "%s: cannot attach the progress block of process %d: %s\n", program,
                     int(myPid), std::strerror(err));
        myManager->terminate(1);
        return;
    }
    // poll() and setControl() use fixed offsets without further checks, so a block that is too
    // small must not stay attached.
    if (getAttachedSize() < BLOCK_SIZE)
    {
        std::fprintf(stderr, "%s: the progress block of process %d holds %lld bytes, not %d\n",
                     program, int(myPid), (long long)getAttachedSize(), int(BLOCK_SIZE));
        detach();
        myManager->terminate(1);
        return;
    }

    // The symbols must exist before parseUI() reads the preference file, whose lines assign to
    // these names, and the file must be read before buildWindow() places the window from myX and
    // myY.
    setValueSymbol("Xlocation", &myX);
    setValueSymbol("Ylocation", &myY);
    myInterrupt.addInterest(this, [this](UI_Value *) { interruptChanged(); });
    myPause.addInterest(this, [this](UI_Value *) { pauseChanged(); });
    theDialog = this;
    theTermRequested = 0;
    myManager->setSignalCallback([this] {
        if (theTermRequested)
            terminateRequested();
    });
    // Installed when the flag is cleared and the callback is in place, so that a SIGTERM from here
    // on is acted upon.
    mySignals.reset(new UT_Signal(SIGTERM, &Popdialog::sigterm, false));

    if (FILE *f = openPreferenceFile(".popdialog"))
    {
        parseUI(".popdialog", f, false);
        std::fclose(f);
    }
    buildWindow();
    myWindow->open();
    poll();
}

void
Popdialog::buildWindow()
{
    mySpinner.reset(new UI_Spinner);
    if (myRasterSpinner)
        UI_Spinner::setRasterMode(true);
    myWindow = myManager->getWindow("Application Busy", 1, 1, nullptr);
    myWindow->setTitle(myTitle.getString().c_str());
    myWindow->setPosition(myX.getFloat(), myY.getFloat());
    myWindow->setMargin(0.1);
    myWindow->setSpacing(0.02);
    myWindow->setFrameColor(11);

    UI_Feel *row = new UI_Feel(UI_Feel::ROW);
    row->setMargin(0);
    row->setSpacing(0.1);
    UI_Feel *spin = new UI_Feel(UI_Feel::CELL);
    spin->setLook(mySpinner.get());
    spin->setValue(&myText);
    row->appendChild(spin);
    UI_Feel *meters = new UI_Feel(UI_Feel::COLUMN);
    meters->setSpacing(0.1);
    meters->setMinWidth(3.0);
    if (mySecondMeter)
    {
        SI_ProgressMeter *second = new SI_ProgressMeter(&mySecondProgress, &mySecondText, 14, 1);
        second->setFixedSize(3.2, 0.25);
        meters->appendChild(second);
    }
    SI_ProgressMeter *main = new SI_ProgressMeter(&myProgress, &myText, 2, 7);
    main->setFixedSize(3.2, 0.25);
    meters->appendChild(main);
    row->appendChild(meters);
    myWindow->appendChild(row);

    // Without the buttons the time label stays null, and updateTime() then returns at once.
    if (myButtons)
    {
        UI_Feel *buttons = new UI_Feel(UI_Feel::ROW);
        buttons->setSpacing(0.05);
        UI_TriggerButton *pause = new UI_TriggerButton("Pause", UI_TriggerButton::TOGGLE, 100);
        pause->setValue(&myPause);
        buttons->appendChild(pause);
        myTimeCell = new UI_Feel(UI_Feel::ROW);
        myTimeLabel = new UI_Label("", 11, 23, false);
        myTimeCell->appendChild(myTimeLabel);
        buttons->appendChild(myTimeCell);
        UI_TriggerButton *stop = new UI_TriggerButton("Interrupt", UI_TriggerButton::MOMENTARY, 100);
        stop->setValue(&myInterrupt);
        buttons->appendChild(stop);
        myWindow->appendChild(buttons);
    }
}

void
Popdialog::poll()
{
    unsigned char *block = static_cast<unsigned char *>(getMemory(1));
    if (!block)
    {
        myManager->terminate(1);
        return;
    }
    // While either value is set the block is not read, so "Paused..." stays in view. kill() with
    // signal 0 sends nothing and only tests whether the process can be reached.
    if (myInterrupt.getInt() != 0 || myPause.getInt() != 0)
    {
        if (::kill(myPid, 0) != 0)
        {
            myManager->terminate(1);
            return;
        }
    }
    else
    {
        float f;
        std::memcpy(&f, block + PROGRESS_OFFSET, sizeof(f));
        // The cast to float keeps an unchanged value from looking new through extra precision, so
        // the meter is told only of real changes.
        if (f != float(myProgress.getFloat()))
        {
            myProgress.setValue(f);
            myProgress.changed();
        }
        std::memcpy(&f, block + SECOND_PROGRESS_OFFSET, sizeof(f));
        if (f != float(mySecondProgress.getFloat()))
        {
            mySecondProgress.setValue(f);
            mySecondProgress.changed();
        }
        char text[TEXT_SIZE];
        std::memcpy(text, block + TEXT_OFFSET, TEXT_SIZE);
        // The host may fill the whole field, so the last byte is forced to NUL before the text is
        // used as a string.
        text[TEXT_SIZE - 1] = '\0';
        myText.setValue(text);
        myText.changed();
        myText.refresh();
        updateTime();
        int32 flag;
        std::memcpy(&flag, block + SECOND_FLAG_OFFSET, sizeof(flag));
        // Any other flag leaves the second text as it was; the second progress above is copied
        // regardless.
        if (flag == 2)
        {
            std::memcpy(text, block + SECOND_TEXT_OFFSET, TEXT_SIZE);
            text[TEXT_SIZE - 1] = '\0';
            mySecondText.setValue(text);
            mySecondText.changed();
            mySecondText.refresh();
        }
    }
    if (UTisAnyProcessRunning(myPid))
    {
        // The timer can fire after the dialog is destroyed. The weak pointer then fails to lock,
        // or finds false, and poll() is not called on a dead object.
        std::weak_ptr<bool> alive = myAlive;
        myManager->startTimer(POLL_MS, [this, alive] {
            if (auto a = alive.lock())
                if (*a)
                    poll();
        });
    }
    else
        myManager->terminate(1);
}

bool
Popdialog::formatElapsed(double seconds, std::string &text)
{
    // Rounds to the nearest second: 0.4 gives 0 and no text, 59.5 gives 60 and "1:00", 75 gives
    // "1:15", 3661 gives "1:01:01". The test written as !(r > 0) also turns away NaN, and the
    // upper limit keeps the cast to int defined.
    const double r = std::floor(seconds + 0.5);
    if (!(r > 0) || r > double(INT_MAX))
        return false;
    const int s = int(r);
    char buf[64];
    if (s > 3599)
        std::snprintf(buf, sizeof(buf), "%d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    else if (s < 60)
        std::snprintf(buf, sizeof(buf), "0:%02d", s);
    else
        std::snprintf(buf, sizeof(buf), "%d:%02d", s / 60, s % 60);
    text = buf;
    return true;
}

void
Popdialog::updateTime()
{
    std::string text;
    if (!myTimeLabel || !formatElapsed(myStopWatch.getTime(), text))
        return;
    myTimeLabel->setText(text.c_str());
    myTimeCell->redraw();
}

void
Popdialog::setControl(int32 word)
{
    // The words written by the callers are 0 to run on, 1 to interrupt and 2 to pause. Without an
    // attached block nothing is written.
    if (void *block = isAttached() ? getMemory(1) : nullptr)
        std::memcpy(static_cast<unsigned char *>(block) + CONTROL_OFFSET, &word, sizeof(word));
}

void
Popdialog::pauseChanged()
{
    if (!isAttached())
        return;
    if (myPause.getInt() != 0)
    {
        if (mySpinner)
            mySpinner->setPaused(true);
        myText.setValue("Paused...");
        myText.changed();
        setControl(2);
    }
    else
    {
        if (mySpinner)
            mySpinner->setPaused(false);
        // myText is not restored here; the next poll() copies the host's text over "Paused...".
        setControl(0);
    }
}

void
Popdialog::interruptChanged()
{
    if (myPid < 0)
        return;
    setControl(1);
    UI_Value *quit = myManager ? myManager->getValueSymbol("AP_QuitRequested") : nullptr;
    // Registered on the first interrupt only; a second interest would save and terminate twice.
    // The flag also tells the destructor to remove it.
    if (quit && !myQuitInterest)
    {
        myQuitInterest = true;
        quit->addInterest(this, [this](UI_Value *) {
            savePreferences();
            myManager->terminate(1);
        });
    }
}

void
Popdialog::sigterm(int)
{
    // Only recorded here; the event loop saves and ends.
    theTermRequested = 1;
    UT_Signal::keepRunning();
    UI_Manager::wakeFromSignal();
}

void
Popdialog::terminateRequested()
{
    // Cleared first, so the callback does not repeat the request on its next run.
    theTermRequested = 0;
    if (theDialog)
        savePreferences();
    myManager->terminate(0);
}

void
Popdialog::savePreferences()
{
    if (myWindow)
    {
        myX.setValue(myWindow->getX());
        myY.setValue(myWindow->getY());
    }
    if (FILE *f = createPreferenceFile(".popdialog"))
    {
        // The names must match the symbols set in initApplication(), or the next start would not
        // find the saved place.
        std::fprintf(f, "Xlocation := %g;\n", myX.getFloat());
        std::fprintf(f, "Ylocation := %g;\n", myY.getFloat());
        closePreferenceFile(f);
    }
}
