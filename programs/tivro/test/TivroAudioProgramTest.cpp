// tivro's audio as a user sets it: the command-line options and the
// "loadaudio" command, and the audio panel opened from the menu's key, on
// a display of the test's own.

#include "TivroProgramFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace
{

using tivrotest::theProgram;
using tivrotest::waitFor;

size_t
count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class TivroAudio : public tivrotest::DisplayTest
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // Qt is not built for ThreadSanitizer: the threads it starts for X
        // show up as races of its own.
        GTEST_SKIP() << "windows under ThreadSanitizer";
#endif
        DisplayTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(writeFrames(3, {255, 0, 0, 255}, {0, 0, 255, 255}));
        // One second of a tone, made by sox.
        ASSERT_EQ(progtest::run({"/usr/bin/sox", "-n", "-r", "8000", "-c", "1", "-b", "16", myDir.file("tone.wav"),
                                 "synth", "1", "sine", "440"})
                      .status,
                  0);
        myEnv.push_back({"CORVANE_AUDIO_NULL", "1"});
    }
};

} // namespace

// -a -A -o -s -W set the audio; a script's "loadaudio" reports it, and
// "loadaudio f -u" unloads it with its warning.
TEST_F(TivroAudio, CommandLineOptionsAndLoadAudio)
{
    const std::string script = myDir.file("audio.cmd");
    progtest::writeFile(script, "loadaudio\nloadaudio f -u\nloadaudio\n");
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, "-a", myDir.file("tone.wav"), "-A", "0.5", "-o", "31", "0", "-s", "off", "-W",
                         "60", myDir.file("img.$F4.png"), script},
                        "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
    EXPECT_EQ(p.out(), "Audio file: " + myDir.file("tone.wav") +
                           "\nAudio time 0 is at frame 31\nVolume level: 0.5\nSustain is off\nScrub rate is 60\n"
                           "Audio is synchronized to 30 fps\n"
                           "WARNING: Audio file will be ignored because of the -u (unload audio) flag.\n"
                           "No audio is loaded.\n");
}

// The menu's key opens the audio panel.  A file that does not load asks
// to retry (the panel stays) or abort (it closes); a good file loads and
// closes it.
TEST_F(TivroAudio, PanelFromTheMenu)
{
    progtest::Process p;
    ASSERT_TRUE(p.start({theProgram, myDir.file("img.$F4.png")}, "", myEnv));
    const std::string win = myDisplay.findWindow("Tivro - " + myDir.file("img.*.png"), 60000);
    ASSERT_FALSE(win.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    myDisplay.keys(win, {"ctrl+a"});
    std::string panel = myDisplay.findWindow("Load Audio", 60000);
    ASSERT_FALSE(panel.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string missing = myDir.file("missing.wav");
    myDisplay.type(panel, missing);
    myDisplay.keys(panel, {"Return", "Tab", "space"});
    const std::string cannot = "Tivro: Cannot load audio file " + missing;
    std::string prompt = myDisplay.findWindow("Tivro", 60000);
    ASSERT_FALSE(prompt.empty()) << p.err();
    EXPECT_EQ(count(p.err(), cannot), 1u) << p.err();
    // Retry, the default: the panel stays open.
    myDisplay.keys(prompt, {"Return"});
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow("Tivro"); }));
    EXPECT_TRUE(myDisplay.hasWindow("Load Audio"));
    // Load again; Abort closes the panel.
    myDisplay.keys(panel, {"space"});
    prompt = myDisplay.findWindow("Tivro", 60000);
    ASSERT_FALSE(prompt.empty()) << p.err();
    myDisplay.keys(prompt, {"Tab", "space"});
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow("Load Audio"); })) << p.err();
    EXPECT_EQ(count(p.err(), cannot), 2u) << p.err();

    // Opened again, a good file loads and the panel closes.
    myDisplay.keys(win, {"ctrl+a"});
    panel = myDisplay.findWindow("Load Audio", 60000);
    ASSERT_FALSE(panel.empty()) << p.err();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    myDisplay.keys(panel, {"ctrl+a"});
    myDisplay.type(panel, myDir.file("tone.wav"));
    myDisplay.keys(panel, {"Return", "Tab", "space"});
    EXPECT_TRUE(waitFor([&] { return !myDisplay.hasWindow("Load Audio"); })) << p.err();
    EXPECT_FALSE(myDisplay.hasWindow("Tivro"));
    EXPECT_EQ(count(p.err(), "Cannot load audio file"), 2u) << p.err();
    ASSERT_TRUE(myDisplay.closeWindow(win));
    EXPECT_EQ(p.wait(30000), 0) << p.err();
}
