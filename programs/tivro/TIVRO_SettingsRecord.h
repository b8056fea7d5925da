#ifndef TIVRO_SETTINGSRECORD_H
#define TIVRO_SETTINGSRECORD_H

// What the command line (and later the settings dialog and render streams)
// chose for the viewer: load, playback, display and listening options.
// The command line owns the one record of the process; windows and what
// they make are handed it.

#include <string>
#include <vector>

struct TIVRO_SettingsRecord
{
    bool loadAt8Bit = false;
    int rgbOnly = 0;
    bool flip = false;
    int padDigits = -1;
    int missingMode = 3;
    int stdinStart = 1;
    int stdinStep = 1;
    float pixelAspect = -1;
    int aspectDisplay = -1;
    bool negativeFrames = true;
    bool fractionalFrames = false;
    float zoom = 1.0f;
    int viewportCols = 1;
    int viewportRows = 1;
    int frameStep = 1;
    float gamma = -1;
    float region[4] = {-1, -1, -1, -1};
    bool regionInPixels = false;
    bool rangeGiven = false;
    float rangeStart = 0;
    float rangeEnd = 0;
    bool playAtStart = false;
    int playMode = 0;
    bool fullScreen = false;
    bool singleBuffer = false;
    bool precacheAll = false;
    bool diffGiven = false;
    bool diffPositionGiven = false;
    int diffMode = 0;
    float blendFactor = 0.5f;
    std::string displayLUT;
    std::string inspectLUT;
    std::string backgroundFile;
    std::vector<std::string> scripts;
    std::string loadError;
    bool grouped = false;
    bool unsorted = false;
    int loadWidth = -1;
    int loadHeight = -1;
    int stdinCount = 0;
    bool limitMemory = true;
    long long memoryBytes = 0;
    bool listenRenders = false;
    bool listenFlipbooks = false;
    bool topmost = false;
    bool help = true;
    int profile = 0;
};

#endif
