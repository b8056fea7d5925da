#ifndef IMGUI_PROFILEDIALOG_H
#define IMGUI_PROFILEDIALOG_H

// The viewer profiles: a number and a command line of options for each
// name ("default", "tools", "render", "flipbook", "viewer", "monitor",
// "full", "minimal"); the options come before the user's own.  The
// command lines are shared by the process and kept in the preference file
// "$HOME/corvane9.0/viewer.profiles" (read on first use, replaced safely by
// save); each dialog has its own current profile.
//
// The file: one line per profile, its name, a tab and its command line,
// with "\\", "\n" and "\t" standing for a backslash, a newline and a tab.
// Lines of other names, too long or without a tab are skipped.

#include <memory>
#include <string>

class UI_StringList;
class UI_Value;
class UI_Window;

class IMGUI_ProfileDialog
{
public:
    enum { NUM_PROFILES = 8, MAX_COMMAND_LINE = 16384 };

    IMGUI_ProfileDialog();
    ~IMGUI_ProfileDialog();
    IMGUI_ProfileDialog(const IMGUI_ProfileDialog &) = delete;
    IMGUI_ProfileDialog &operator=(const IMGUI_ProfileDialog &) = delete;

    // True, with its number, when word (without its dash) names a profile.
    static bool matchesProfile(const char *word, int &profile);
    // The name of a profile number, "" for none.
    static const char *getProfileName(int profile);
    void setProfile(int profile);
    // Sets the profile of that name; false when there is none.
    bool applyProfile(const char *name);
    int getProfile() const { return myProfile; }
    // The options of the profile set.
    std::string getProfileCommandLine() const;
    // Replaces them (for this process until save); a text longer than
    // MAX_COMMAND_LINE is refused.
    bool setProfileCommandLine(const char *text);
    // Writes every profile's command line to the profile file; false,
    // with a message on standard error, when it cannot be written.
    bool save();

    // The profile file, and reading it again (tests, a changed $HOME).
    static std::string getProfileFile();
    static void reload();

    // The profiles window: a profile menu and its command line, with
    // buttons that make the chosen profile current and save.
    void launch();
    UI_Window *getWindow() const { return myWindow; }

private:
    void buildWindow();

    int myProfile = 0;
    UI_Window *myWindow = nullptr;
    std::unique_ptr<UI_StringList> myChoice;
    std::unique_ptr<UI_Value> myText, myApply, mySave;
};

#endif
