// The dialog in this process, headless: its window for each option, how it
// follows the block, and what Pause and Interrupt write back.

#include "HOST_ProgressBlock.h"
#include "Popdialog.h"
#include "SI_ProgressMeter.h"
#include "UI_Label.h"
#include "UI_Manager.h"
#include "UI_Spinner.h"
#include "UI_TriggerButton.h"
#include "UI_Window.h"

#include "LsanSystemLibraries.h"

#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// The tests share one manager: the first call prepares the environment and builds it, later calls
// return the same object, so its terminated state and exit status carry over from one test to the
// next.
UI_Manager &
manager()
{
    // Static, so that the count and the strings live as long as the manager that was given them.
    static int argc = 1;
    static char name[] = "popdialog";
    static char *argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A home of its own, so no preference file of the user is read.
    static std::string home = "/tmp/popdialog-test-home-" + std::to_string(::getpid());
    ::setenv("HOME", home.c_str(), 1);
    // Built only after both variables are set, because Qt chooses its platform plugin when the
    // application object is constructed. It is not deleted, so its destructor does not run at
    // exit.
    static UI_Manager *m = new UI_Manager(argc, argv);
    return *m;
}

// Starts a dialog on a block keyed by this process's id.
struct Started
{
    // Declared before the dialog, so the dialog is destroyed first, while the block object still
    // exists.
    HOST_ProgressBlock block;
    Popdialog dialog;
    explicit Started(std::vector<std::string> options)
    {
        UI_Manager &m = manager();
        // The block has to exist before initApplication, which looks it up by the process id given
        // as the last argument.
        block.create();
        std::vector<std::string> args = {"popdialog"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("Busy");
        args.push_back(std::to_string(::getpid()));
        // These pointers borrow from args, so args must be complete before the loop and outlive
        // the initApplication call; a further push_back to it could leave them dangling.
        std::vector<const char *> argv;
        for (const auto &a : args)
            argv.push_back(a.c_str());
        dialog.initApplication(&m, int(argv.size()), argv.data());
    }
    // Child 1 of the window is the button row, which is absent with -i, so call this only for a
    // window of two rows. Index 0 is Pause and index 2 is Interrupt.
    UI_TriggerButton *button(int i)
    {
        return dynamic_cast<UI_TriggerButton *>(dialog.getWindowFeel()->getChild(1)->getChild(i));
    }
};

} // namespace

TEST(Popdialog, OptionsShapeTheWindow)
{
    const struct
    {
        std::vector<std::string> options;
        // Children of the window: the part with the meters, plus the button row unless -i is
        // given.
        int rows;
        int meters;
        bool raster;
    } cases[] = {{{}, 2, 1, false}, {{"-t"}, 2, 2, false}, {{"-i"}, 1, 1, false},
                 {{"-t", "-i"}, 1, 2, false}, {{"-o"}, 2, 1, true}};
    for (const auto &c : cases)
    {
        // The mode is static and -o turns it on, so it is cleared here to keep a value left by an
        // earlier case or test from deciding this one.
        UI_Spinner::setRasterMode(false);
        Started s(c.options);
        UI_Window *w = s.dialog.getWindowFeel();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->getTitle(), "Busy");
        EXPECT_TRUE(w->isOpen());
        EXPECT_EQ(w->getNumChildren(), c.rows);
        UI_Feel *meters = w->getChild(0)->getChild(1);
        ASSERT_EQ(meters->getNumChildren(), c.meters);
        // With -t the second meter comes first, with the second text.
        auto *first = dynamic_cast<SI_ProgressMeter *>(meters->getChild(0));
        ASSERT_NE(first, nullptr);
        // Compares addresses, not contents: the first meter must be bound to the dialog's own
        // second text object exactly when there are two meters.
        EXPECT_EQ(first->getTextValue() == &s.dialog.getSecondText(), c.meters == 2);
        // The time label comes and goes with the button row, so -i drops both.
        EXPECT_EQ(s.dialog.getTimeLabel() != nullptr, c.rows == 2);
        EXPECT_EQ(UI_Spinner::isRasterMode(), c.raster);
        if (c.rows == 2)
        {
            EXPECT_STREQ(s.button(0)->className(), "UI_TriggerButton");
            EXPECT_NE(s.button(2), nullptr);
        }
    }
    // The last case turned raster mode on; later tests in this process should not inherit it.
    UI_Spinner::setRasterMode(false);
}

TEST(Popdialog, FollowsTheBlock)
{
    Started s({"-t"});
    s.block.setProgress(0.25f);
    s.block.setSecondProgress(0.5f);
    // 200 characters: the first 127 are shown.
    s.block.setText(std::string(200, 'a').c_str());
    const std::string longText(200, 'b');
    // Write past the host's own cut to see the dialog's.
    {
        // Size 0 without IPC_CREAT finds the segment the fixture made instead of making one.
        int id = ::shmget(key_t(::getpid()), 0, 0);
        ASSERT_GE(id, 0);
        char *p = static_cast<char *>(::shmat(id, nullptr, 0));
        // The text field runs from byte 16 to 143. Filling all 128 bytes leaves no terminator in
        // it, so the dialog has to stop at 127 characters by itself.
        std::memset(p + 16, 'a', 128);
        ::shmdt(p);
    }
    s.dialog.poll();
    EXPECT_FLOAT_EQ(float(s.dialog.getProgress().getFloat()), 0.25f);
    EXPECT_FLOAT_EQ(float(s.dialog.getSecondProgress().getFloat()), 0.5f);
    EXPECT_EQ(s.dialog.getProgressText().getString(), std::string(127, 'a'));
    // The second text only while its flag is 2.
    EXPECT_EQ(s.dialog.getSecondText().getString(), "");
    // Setting the text through the host also has to set the flag to 2, since nothing else does so
    // before the next poll shows it.
    s.block.setSecondText("second");
    s.dialog.poll();
    EXPECT_EQ(s.dialog.getSecondText().getString(), "second");
    {
        int id = ::shmget(key_t(::getpid()), 0, 0);
        char *p = static_cast<char *>(::shmat(id, nullptr, 0));
        // The flag at byte 12 becomes 1 while new text is put at byte 144. The poll must then keep
        // "second", neither clearing it nor taking "other".
        const int32 flag = 1;
        std::memcpy(p + 12, &flag, 4);
        std::strcpy(p + 144, "other");
        ::shmdt(p);
    }
    s.dialog.poll();
    EXPECT_EQ(s.dialog.getSecondText().getString(), "second");
}

TEST(Popdialog, ElapsedTime)
{
    // Rounding to whole seconds comes before the split into fields: 59.5 becomes 60 and gives
    // 1:00, not 0:60. From 3600 on there is an hour field and the minutes are padded, so 36062
    // gives 10:01:02.
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {{59, "0:59"}, {60, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"},
                 {59.5, "1:00"}, {1, "0:01"}, {36000 + 62, "10:01:02"}};
    for (const auto &c : cases)
    {
        std::string text;
        ASSERT_TRUE(Popdialog::formatElapsed(c.seconds, text)) << c.seconds;
        EXPECT_EQ(text, c.text) << c.seconds;
    }
    std::string text;
    // 0.49 rounds to no seconds at all and -3 is negative; both return false instead of a
    // formatted time.
    EXPECT_FALSE(Popdialog::formatElapsed(0.49, text));
    EXPECT_FALSE(Popdialog::formatElapsed(-3, text));
}

TEST(Popdialog, PauseAndInterrupt)
{
    Started s({});
    s.block.setText("working");
    s.dialog.poll();
    EXPECT_EQ(s.dialog.getProgressText().getString(), "working");

    // The press takes effect at once: control value, text and spinner all change without a poll in
    // between.
    s.button(0)->press();
    EXPECT_EQ(s.block.getControl(), HOST_ProgressBlock::CONTROL_PAUSED);
    EXPECT_EQ(s.dialog.getProgressText().getString(), "Paused...");
    EXPECT_TRUE(s.dialog.getSpinner()->isPaused());
    // Frozen while paused.
    s.block.setText("later");
    s.block.setProgress(0.75f);
    s.dialog.poll();
    EXPECT_EQ(s.dialog.getProgressText().getString(), "Paused...");
    EXPECT_FLOAT_EQ(float(s.dialog.getProgress().getFloat()), 0.0f);

    // The same button resumes, writing the run value back to the block.
    s.button(0)->press();
    EXPECT_EQ(s.block.getControl(), HOST_ProgressBlock::CONTROL_RUN);
    EXPECT_FALSE(s.dialog.getSpinner()->isPaused());
    // The text written during the pause stayed in the block, so the first poll after resuming
    // picks it up.
    s.dialog.poll();
    EXPECT_EQ(s.dialog.getProgressText().getString(), "later");

    s.button(2)->press();
    EXPECT_EQ(s.block.getControl(), HOST_ProgressBlock::CONTROL_INTERRUPT);
    s.block.setText("after the interrupt");
    s.dialog.poll();
    EXPECT_EQ(s.dialog.getProgressText().getString(), "later");
    // Interrupt leaves the manager running. RefusedStartUps ends with the shared manager
    // terminated, so this check has to run before that test.
    EXPECT_FALSE(manager().isTerminated());
}

// Start-ups that end early leave no window.  A short block is refused
// rather than read past its end; a pid that is not a whole positive
// number is a usage error (0 would name this process group, which never
// ends, so the dialog would never see its host go).
TEST(Popdialog, RefusedStartUps)
{
    UI_Manager &m = manager();
    const std::string me = std::to_string(::getpid());
    // In turn: an unknown option, a missing pid, one argument too many, then last arguments that
    // are no valid pid.
    const std::vector<std::vector<std::string>> cases = {
        {"popdialog", "-x", "Busy", me}, {"popdialog", "Busy"}, {"popdialog", "a", "b", me},
        {"popdialog", "Busy", "0"},      {"popdialog", "Busy", "-4"}, {"popdialog", "Busy", "12x"},
        {"popdialog", "Busy", ""}};
    HOST_ProgressBlock block;
    // A good block exists under this pid, so the cases that pass the right pid can fail only on
    // their arguments.
    ASSERT_TRUE(block.create());
    for (const auto &args : cases)
    {
        Popdialog d;
        std::vector<const char *> argv;
        for (const auto &a : args)
            argv.push_back(a.c_str());
        testing::internal::CaptureStderr();
        d.initApplication(&m, int(argv.size()), argv.data());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(d.getWindowFeel(), nullptr) << args.back();
        EXPECT_NE(err.find("Usage: popdialog <title> <pid>"), std::string::npos) << err;
        // A usage error does not terminate the manager, unlike the short block below, which ends
        // it with status 1.
        EXPECT_FALSE(m.isTerminated());
    }
    // Frees the key: creating the short segment with IPC_EXCL fails while one for this pid still
    // exists.
    block.end();

    // 100 bytes end before the second text at byte 144, so the segment cannot hold the whole
    // layout.
    const int id = ::shmget(key_t(::getpid()), 100, 0600 | IPC_CREAT | IPC_EXCL);
    ASSERT_GE(id, 0);
    Popdialog d;
    const char *argv[] = {"popdialog", "Busy", me.c_str()};
    testing::internal::CaptureStderr();
    d.initApplication(&m, 3, argv);
    const std::string err = testing::internal::GetCapturedStderr();
    ::shmctl(id, IPC_RMID, nullptr);
    EXPECT_EQ(d.getWindowFeel(), nullptr);
    EXPECT_FALSE(d.isAttached());
    EXPECT_TRUE(m.isTerminated());
    EXPECT_EQ(m.getExitStatus(), 1);
    EXPECT_NE(err.find("100 bytes"), std::string::npos) << err;
}
