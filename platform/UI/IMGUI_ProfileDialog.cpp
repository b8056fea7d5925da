#include "IMGUI_ProfileDialog.h"

#include <cstring>

namespace
{
const char *const theNames[IMGUI_ProfileDialog::NUM_PROFILES] = {
    "default", "tools", "render", "flipbook", "viewer", "monitor", "full", "minimal"};
// Options each profile starts with.
const char *const theOptions[IMGUI_ProfileDialog::NUM_PROFILES] = {"", "", "", "-p", "", "-H", "", "-H"};
} // namespace

bool
IMGUI_ProfileDialog::matchesProfile(const char *word, int &profile)
{
    for (int i = 0; word && i < NUM_PROFILES; ++i)
        if (std::strcmp(word, theNames[i]) == 0)
        {
            profile = i;
            return true;
        }
    return false;
}

const char *
IMGUI_ProfileDialog::getProfileName(int profile)
{
    return profile >= 0 && profile < NUM_PROFILES ? theNames[profile] : "";
}

void
IMGUI_ProfileDialog::setProfile(int profile)
{
    if (profile >= 0 && profile < NUM_PROFILES)
        myProfile = profile;
}

bool
IMGUI_ProfileDialog::applyProfile(const char *name)
{
    int profile = 0;
    if (!matchesProfile(name, profile))
        return false;
    setProfile(profile);
    return true;
}

std::string
IMGUI_ProfileDialog::getProfileCommandLine() const
{
    return theOptions[myProfile];
}
