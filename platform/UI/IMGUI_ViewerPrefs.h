#ifndef IMGUI_VIEWERPREFS_H
#define IMGUI_VIEWERPREFS_H

// Settings every image viewer of the process shares: the background
// image file, the default gamma, the display and inspect look-up tables,
// the memory limit of the image cache (in Kb) and the drawing switches.

#include <string>

class IMGUI_ViewerPrefs
{
public:
    static std::string theBackgroundFile;
    static float theDefGamma;
    static bool theHardwareLUT;
    static bool theHardwareAccel;
    // A new render starts from the picture of the frame before it.
    static bool theRenderOver;

    static void setDisplayLUT(const char *file);
    static const std::string &getDisplayLUT();
    static void setInspectLUT(const char *file);
    static const std::string &getInspectLUT();

    // Off: the image cache keeps everything; on: at most the memory size.
    static void setLimitMem(bool on);
    static bool getLimitMem();
    static void setMemSize(long long kb);
    static long long getMemSize();

    static void setFragmentShaders(int on);
    static int getFragmentShaders();

private:
    static void applyLimit();
};

#endif
