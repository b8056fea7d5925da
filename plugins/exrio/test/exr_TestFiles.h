#ifndef EXR_TESTFILES_H
#define EXR_TESTFILES_H

// Helpers of the plug-in's tests: EXR files written and read with direct
// library calls, temporary paths, and the format under test.

#include <string>
#include <vector>

class IMG_Format;

namespace exrtest
{
struct ChannelSpec
{
    std::string name;
    int type; // 0 UINT, 1 HALF, 2 FLOAT
};

// The value the writer stores for channel k at pixel (x, y) of the data
// window (exact in half).
float valueAt(int k, int x, int y);

// Writes a scanline file with the channels; the data window is the display
// window (0, 0)-(w-1, h-1) moved by (dx, dy) unless given.
bool writeFile(const std::string &path, const std::vector<ChannelSpec> &channels,
               int width, int height, int dx = 0, int dy = 0,
               int displayMinX = 0, int displayMinY = 0);

// A fresh path in a per-process temporary folder.
std::string tempPath(const char *name);

// The EXR format, registered once with the built-ins switched off of the
// plug-in path.
const IMG_Format *format();

// What a written file holds: channel names (sorted), the "order" and
// "comment" attributes, compression, windows and whether it is tiled.
struct FileInfo
{
    std::vector<std::string> channels;
    std::vector<int> types;
    std::string order, comment;
    bool hasComment = false;
    int compression = -1;
    int display[4] = {0, 0, 0, 0};
    int data[4] = {0, 0, 0, 0};
    bool tiled = false;
};
bool readInfo(const std::string &path, FileInfo &info);
// Channel values of one row (absolute y) read directly.
bool readRow(const std::string &path, const std::string &channel, int y,
             std::vector<float> &values);
} // namespace exrtest

#endif
