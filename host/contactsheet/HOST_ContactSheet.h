#ifndef HOST_CONTACTSHEET_H
#define HOST_CONTACTSHEET_H

// One image of many: equal-sized frames tiled row by row, left to right,
// each laid over an opaque background (rendered frames have a clear one),
// reduced by an integer factor (the mean of each block of pixels) and
// framed by a dark gap of theGap pixels.  The sheet is 8-bit RGB.

#include <cstdint>
#include <string>
#include <vector>

class HOST_ContactSheet
{
public:
    static const int theGap = 2;
    // Largest frame side and largest sheet side, in pixels.
    static const int theMaxFrame = 8192;
    static const int theMaxSheet = 16384;

    // columns >= 1, shrink >= 1.
    HOST_ContactSheet(int columns, int shrink);

    // Adds the image file as the next cell; the first sets the frame size,
    // which every later one must have.  False with the reason.
    bool addImage(const char *path, std::string &error);
    // Writes the sheet (the format by the name's extension); an old file
    // stays unless the new one is written whole.  False with the reason.
    bool write(const char *path, std::string &error) const;

    int getCells() const { return int(myCells.size()); }
    // The row width, narrowed to the cells when they fill less than a row.
    int getColumns() const;
    int getWidth() const;
    int getHeight() const;
    // The sheet's pixels, RGB row by row from the top.
    std::vector<uint8_t> getPixels() const;

private:
    int myColumns;
    int myShrink;
    int myFrameWidth = 0;  // of the added images
    int myFrameHeight = 0;
    std::vector<std::vector<uint8_t>> myCells; // reduced RGB of each image
};

#endif
