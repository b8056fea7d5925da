// simhost: runs a simulation scene through libCorvaneSIM.  See
// SIMHOST_CommandLine.cpp for the options and SIMHOST_Scene.cpp for the
// scene format.  Exit status: 0 done, 1 bad input or a failure, 128 + the
// signal when stopped by SIGINT (130), SIGTERM or SIGHUP.

#include "FS_Writer.h"
#include "HOST_ProgressBlock.h"
#include "SIMHOST_CommandLine.h"
#include "SIMHOST_Engine.h"
#include "SIMHOST_GeometryWriter.h"
#include "SIMHOST_Interrupt.h"
#include "SIMHOST_Progress.h"
#include "SIMHOST_Scene.h"
#include "SIMHOST_StateCheck.h"
#include "SIMHOST_TypeList.h"
#include "SIM_CacheOptions.h"
#include "SIM_SimulationState.h"
#include "UT_DSO.h"
#include "UT_Exit.h"
#include "UT_Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char *const theLibrary = "libCorvaneSIM.so";
// Registration entry points; the library may hold any of the later ones.
const char *const theEntryPoints[] = {"initializeSIM", "initializeRBD", "initializeCLO",
                                      "initializeWIRE", "initializeGAS"};

// Returns 1, the exit status of a failure, so that callers can leave with "return failure(...)"
// and print the reason in the same step.
int
failure(const std::string &message)
{
    std::fprintf(stderr, "simhost: %s\n", message.c_str());
    return 1;
}

// Must succeed before an engine looks up types by name, both for the listings and for
// scene.check(). It succeeds only when the library opens and initializeSIM was found; the other
// entry points are optional.
bool
registerTypes(std::string &error)
{
    // The library is linked in already; opening it again gives its handle.
    void *lib = UT_DSO::loadLibrary(theLibrary);
    if (!lib)
    {
        error = std::string("cannot load ") + theLibrary + ": " + UT_DSO::getLastError();
        return false;
    }
    bool core = false;
    // The entry points are called in array order, so initializeSIM comes before the others. One
    // that is not found does not end the loop.
    for (const char *name : theEntryPoints)
    {
        const bool found = UT_DSO::callEntryPoint(lib, name);
        // Once true, core stays true: a later entry point that is missing cannot clear it.
        core = core || (found && std::string(name) == "initializeSIM");
    }
    if (!core)
        error = std::string(theLibrary) + " has no initializeSIM";
    return core;
}

bool
saveState(const SIMHOST_Engine &engine, const std::string &path, std::string &error)
{
    // The old file stays unless the new state is written whole.
    FS_Writer writer(path.c_str());
    // The engine is asked to save only when the writer has a stream. After a failed save the
    // writer is abandoned and close() is skipped; after a good one the result of close() still
    // decides whether the save counts.
    bool ok = writer.getStream() && engine.saveSimulationState(*writer.getStream());
    if (!ok)
        writer.abandon();
    ok = ok && writer.close();
    if (!ok)
    {
        error = "cannot write the state file " + path;
        // The system's reason is added only when the writer recorded one, so a save that fails
        // without an errno gives the path alone.
        if (writer.getErrno() != 0)
            error += std::string(": ") + std::strerror(writer.getErrno());
    }
    return ok;
}

// 0 when path is a file that can be read, else the reason.
int
unreadable(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Opening a directory for reading succeeds, so only the file mode tells it apart; it is
    // reported as EISDIR. The errno of a failed fstat() is kept in err before close() can change
    // it.
    struct stat st;
    const int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    return err;
}

// The status of a run stopped by a signal, after saying where it stopped.
int
stopped(const char *what, int frame)
{
    if (SIMHOST_Interrupt::getSignal() == SIGINT)
        std::fprintf(stderr, "simhost: interrupted %s %d\n", what, frame);
    else
        std::fprintf(stderr, "simhost: stopped by %s %s %d\n", SIMHOST_Interrupt::getSignalName(),
                     what, frame);
    // The shell's convention: SIGHUP (1) gives 129, SIGINT (2) gives 130 and SIGTERM (15) gives
    // 143.
    return 128 + SIMHOST_Interrupt::getSignal();
}

// A successful run ends only once its report reached standard output.
int
finish(int status)
{
    return UT_Exit::checkStandardOutput("simhost", status);
}

// Only exactly 1 takes the singular, so a count of 0 reads "0 objects".
const char *
plural(size_t n, const char *one, const char *many)
{
    return n == 1 ? one : many;
}

// The dialog program: beside simhost, in the build tree, else along PATH.
std::string
popdialogProgram()
{
    char self[4096];
    // readlink() writes no terminating null, so the string below is built from the returned length
    // n.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0)
    {
        std::string dir(self, size_t(n));
        // Cuts after the last slash and keeps it: /opt/bin/simhost gives /opt/bin/, ready for the
        // program name to be appended.
        dir = dir.substr(0, dir.rfind('/') + 1);
        if (::access((dir + "popdialog").c_str(), X_OK) == 0)
            return dir + "popdialog";
    }
#ifdef SIMHOST_POPDIALOG_BUILD_PATH
    if (::access(SIMHOST_POPDIALOG_BUILD_PATH, X_OK) == 0)
        return SIMHOST_POPDIALOG_BUILD_PATH;
#endif
    return "popdialog";
}

// Shows frame in the dialog's block, then does what its control word asks:
// 2 waits while it stays 2, 1 interrupts the run as Ctrl-C does.
void
reportFrame(HOST_ProgressBlock &block, int frame, int first, int last)
{
    // Without a block there is nothing to show, so run() can call this for each frame whether or
    // not a dialog was asked for.
    if (!block.isCreated())
        return;
    // Both ends of the range count: for frames 1-25, frame 5 gives 5/25 = 0.2 and frame 25 gives
    // 1. A single frame gives 1/1, so the divisor is never zero while first <= last.
    block.setProgress(float(frame - first + 1) / float(last - first + 1));
    const std::string text = "Frame " + std::to_string(frame) + " of " + std::to_string(first) +
                             "-" + std::to_string(last);
    block.setText(text.c_str());
    // The pause holds up the solving, as the loop in run() calls this between frames. The signal
    // is tested too, or Ctrl-C during a pause would not end the wait.
    while (block.getControl() == HOST_ProgressBlock::CONTROL_PAUSED &&
           !SIMHOST_Interrupt::wasInterrupted())
        UTnap(50);
    // Raising the signal sends a stop from the dialog through the same handler as Ctrl-C, so run()
    // sees it through wasInterrupted() and ends with status 130.
    if (block.getControl() == HOST_ProgressBlock::CONTROL_INTERRUPT)
        ::raise(SIGINT);
}

// What needs no engine comes first: the command line, the scene text, the frame range and the
// state file. Then the types are registered, the engine is set up, and the signal handlers and the
// dialog are started before the frame loop. Going back and saving follow only when every frame was
// solved.
int
run(int argc, char **argv)
{
    SIMHOST_CommandLine cl;
    if (!cl.parse(std::vector<std::string>(argv + 1, argv + argc)))
    {
        std::fprintf(stderr, "simhost: %s\nTry 'simhost -h' for more information.\n",
                     cl.getError().c_str());
        return 1;
    }
    if (cl.getHelp())
    {
        std::fputs(SIMHOST_CommandLine::usage(), stdout);
        return finish(0);
    }

    if (cl.getListTypes())
    {
        std::string error;
        if (!registerTypes(error))
            return failure(error);
        // The listings need an engine to ask but no scene, hence the null pointer. The types are
        // registered by now; an engine asked earlier would not know them.
        SIMHOST_Engine engine(nullptr);
        std::string out;
        if (cl.getListType().empty())
            out = SIMHOST_TypeList::listTypes(engine);
        else if (!SIMHOST_TypeList::listOptions(engine, cl.getListType().c_str(), out, error))
            return failure(error);
        std::fputs(out.c_str(), stdout);
        return finish(0);
    }

    SIMHOST_Scene scene;
    if (!scene.load(cl.getSceneFile().c_str()))
        return failure(scene.getError());
    // Without any range just frame 1 is run. A range on the command line replaces the scene's
    // range as a whole.
    int first = 1, last = 1;
    if (cl.hasFrames())
    {
        first = cl.getFirstFrame();
        last = cl.getLastFrame();
    }
    else if (scene.hasFrames())
    {
        first = scene.getStartFrame();
        last = scene.getEndFrame();
    }
    // A back frame of 0 means that none was asked for, and it passes this test.
    if (cl.getBackFrame() > last)
        return failure("the frame to go back to (" + std::to_string(cl.getBackFrame()) +
                       ") lies after the last frame (" + std::to_string(last) + ")");
    // Tested before the engine exists, so that an unreadable file is reported with the system's
    // reason and before anything is solved.
    if (!cl.getLoadFile().empty())
    {
        const int err = unreadable(cl.getLoadFile());
        if (err != 0)
            return failure("cannot read the state file " + cl.getLoadFile() + ": " +
                           std::strerror(err));
    }

    std::string error;
    if (!registerTypes(error))
        return failure(error);

    // With a state file the engine gets no scene to build from, as the objects come from the file.
    // The scene is still checked, and its time step, feedback limit and cache settings still
    // apply. It is declared before the engine and so outlives it.
    std::unique_ptr<SIMHOST_Engine> engine(
        new SIMHOST_Engine(cl.getLoadFile().empty() ? &scene : nullptr));
    if (!scene.check(*engine))
        return failure(scene.getError());
    // Settings the scene leaves out are not touched, so the engine's own defaults hold.
    if (scene.hasTimeStep())
        engine->setTimeStep(scene.getTimeStep());
    if (scene.hasMaxFeedback())
        engine->setMaxFeedbackIterations(scene.getMaxFeedback());
    // Starts from a copy of the engine's options, so that what is not set below keeps its value.
    // Nothing takes effect until setCacheOptions().
    SIM_CacheOptions cache(engine->getCacheOptions());
    if (scene.hasCache())
    {
        cache.setIsCacheEnabled(scene.getCacheEnabled());
        cache.setMaxCacheMemSize(scene.getCacheMaxMemory());
        cache.setAllowSaveToDisk(scene.getCacheSaveToDisk());
        cache.setAllowSaveSubsteps(scene.getCacheSaveSubsteps());
    }
    // The state file is handed over as the cache's initial state; run() itself never loads it.
    if (!cl.getLoadFile().empty())
        cache.setInitialState(cl.getLoadFile().c_str());
    engine->setCacheOptions(cache);

    // The handlers are in place before the block is made, so that a signal during the run is noted
    // and run() returns normally, which lets the block's destructor run.
    if (!SIMHOST_Interrupt::install())
        return failure("cannot catch Ctrl-C, SIGTERM and SIGHUP");
    // Removed, with its dialog ended, on every way out of run().
    HOST_ProgressBlock block;
    if (cl.getProgressDialog())
    {
        // The dialog is an extra: when it cannot be had, the reason is printed, whatever was
        // created is ended and the simulation goes on.
        if (!block.create() ||
            !block.startDialog(popdialogProgram(), "simhost " + cl.getSceneFile()))
        {
            std::fprintf(stderr, "simhost: no progress dialog: %s\n", block.getError().c_str());
            block.end();
        }
        else
            block.setText("Starting");
    }
    SIMHOST_Progress progress(first, last, STDERR_FILENO);
    // The last frame that passed the checks below. Frames start at 1, so 0 means none yet.
    int reached = 0;
    int written = 0;
    bool failed = false;
    for (int frame = first; frame <= last; ++frame)
    {
        engine->setSimulationTime(engine->getSimulationTime(frame), false, false);
        // The signal is tested before the build result, so when both happen in one frame the run
        // counts as stopped by the signal and not as failed.
        if (SIMHOST_Interrupt::wasInterrupted())
            break;
        if (!engine->getBuildOk() || engine->getFailureCount() > 0)
        {
            failed = true;
            break;
        }
        std::string object, what;
        // Comes before the geometry is written, so no file is made from a frame with positions
        // that are not finite.
        if (!SIMHOST_StateCheck::positionsFinite(engine->getSimulationObjects(), object, what))
        {
            progress.finish();
            return failure("frame " + std::to_string(frame) + ": the position or velocity of the "
                           "object \"" + object + "\" is not finite (" + what + "); " +
                           (reached ? "the last good frame is " + std::to_string(reached)
                                    : std::string("no frame was written")));
        }
        // The warnings need the simulation objects, which are there once the first frame has been
        // set, and they are given only once per run.
        if (frame == first)
            for (const std::string &w :
                 SIMHOST_StateCheck::missingColliders(scene, engine->getSimulationObjects()))
                std::fprintf(stderr, "simhost: warning: %s\n", w.c_str());
        if (frame == first)
        {
            const std::string w =
                SIMHOST_StateCheck::coarseBoxInPile(scene, engine->getSimulationObjects());
            if (!w.empty())
                std::fprintf(stderr, "simhost: warning: %s\n", w.c_str());
        }
        reached = frame;
        if (!cl.getGeometryPattern().empty())
        {
            std::string path;
            if (!SIMHOST_GeometryWriter::write(engine->getSimulationObjects(),
                                               cl.getGeometryPattern(), frame, path, error))
            {
                progress.finish();
                return failure(error);
            }
            ++written;
        }
        progress.update(frame);
        reportFrame(block, frame, first, last);
    }
    // Reached after the last frame as well as after a break, so the progress output is ended
    // before the messages below.
    progress.finish();
    engine->printRepeatedWarnings();
    // The frame is worked out from the engine's current time, not from the loop's counter, so it
    // names where the simulation really stands.
    if (SIMHOST_Interrupt::wasInterrupted())
        return stopped("at frame", engine->getSimulationFrame(engine->getSimulationTime()));
    // Names the frame that failed. In a run of 5-9 that fails at 7, reached is 6 and gives 7. If
    // frame 5 itself fails, reached is still 0, and 0 + 1 lies below first, so 5 is named.
    if (failed)
        return failure("stopped at frame " + std::to_string(reached + 1 > first ? reached + 1 : first) +
                       " after the errors above");

    // Counted and printed before going back, so the step count covers the forward run alone.
    const SIM_SimulationState &state = engine->getSimulationObjects();
    const size_t nobjects = state.getObjects().entries();
    const size_t nrels = state.getRelationships().entries();
    std::printf("frames %d-%d of %s: %zu %s, %zu %s, %d %s solved\n", first, last,
                cl.getSceneFile().c_str(), nobjects, plural(nobjects, "object", "objects"), nrels,
                plural(nrels, "relationship", "relationships"), engine->getStepCount(),
                plural(size_t(engine->getStepCount()), "step", "steps"));

    int finalframe = last;
    if (cl.getBackFrame() > 0)
    {
        // The growth of the step count tells whether the cache had the frame: 40 before and 40
        // after means nothing was solved, 43 after means 3 steps.
        const int before = engine->getStepCount();
        finalframe = cl.getBackFrame();
        engine->setSimulationTime(engine->getSimulationTime(finalframe), false, false);
        if (SIMHOST_Interrupt::wasInterrupted())
            return stopped("going back to frame", finalframe);
        const int solved = engine->getStepCount() - before;
        const int asked = finalframe;
        // The engine may stay where it was, so it is asked for its frame again. The messages
        // below, and the one on saving, then name the true frame.
        finalframe = engine->getSimulationFrame(engine->getSimulationTime());
        if (finalframe != asked)
            std::printf("frame %d is not in the cache: the simulation stays at frame %d\n",
                        asked, finalframe);
        else if (solved == 0)
            std::printf("back at frame %d from the cache, no step solved\n", finalframe);
        else
            std::printf("back at frame %d after solving %d %s\n", finalframe, solved,
                        plural(size_t(solved), "step", "steps"));
    }
    // Going back writes no geometry, so this count is that of the forward loop.
    if (!cl.getGeometryPattern().empty())
        std::printf("geometry of %d %s in %s\n", written, plural(size_t(written), "frame", "frames"),
                    cl.getGeometryPattern().c_str());
    if (!cl.getSaveFile().empty())
    {
        // A signal that came after the last check still prevents the save, and an existing state
        // file is left as it is.
        if (SIMHOST_Interrupt::wasInterrupted())
            return stopped("before saving frame", finalframe);
        if (!saveState(*engine, cl.getSaveFile(), error))
            return failure(error);
        std::printf("state of frame %d saved in %s\n", finalframe, cl.getSaveFile().c_str());
    }
    SIMHOST_Interrupt::restore();
    // The loop ends at the first failure it sees, so one counted here came later, such as while
    // going back or saving. The run then ends with 1 although its report was printed.
    return finish(engine->getFailureCount() > 0 ? 1 : 0);
}

} // namespace

int
main(int argc, char **argv)
{
    // Our code throws nothing; a library's exception ends the run here.
    try
    {
        // Catching here also makes the stack unwind, so the locals of run(), the progress block
        // among them, are destroyed. With an uncaught exception that is not guaranteed.
        return run(argc, argv);
    }
    catch (const std::exception &e)
    {
        return failure(e.what());
    }
    catch (...)
    {
        return failure("unexpected error");
    }
}
