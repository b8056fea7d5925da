#ifndef IMGUI_PROFILEDIALOG_H
#define IMGUI_PROFILEDIALOG_H

// The viewer profiles: a number and a text of options for each name
// ("default", "tools", "render", "flipbook", "viewer", "monitor", "full",
// "minimal"); the options come before the user's own.

#include <string>

class IMGUI_ProfileDialog
{
public:
    enum { NUM_PROFILES = 8 };

    // True, with its number, when word (without its dash) names a profile.
    static bool matchesProfile(const char *word, int &profile);
    static const char *getProfileName(int profile);
    void setProfile(int profile);
    // Sets the profile of that name; false when there is none.
    bool applyProfile(const char *name);
    int getProfile() const { return myProfile; }
    // The options of the profile set.
    std::string getProfileCommandLine() const;

private:
    int myProfile = 0;
};

#endif
