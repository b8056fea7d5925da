/*
 * Builds one RGB image out of equally sized frames laid out in a grid with gaps. addImage does the
 * heavy work: it checks a frame, flattens it over the background, shrinks it and keeps only the
 * small cell in myCells. The size getters derive the grid from the number of cells, getPixels
 * paints the cells into it, and write saves the result. The first accepted frame fixes the size
 * the later ones must have, and cells appear in the order they were added.
 */
#include "HOST_ContactSheet.h"

#include "IMG_File.h"
#include "IMG_FileParms.h"
#include "IMG_Plane.h"
#include "IMG_Stat.h"
#include "UT_FileReplacer.h"

#include <algorithm>
#include <memory>

namespace
{
// Frames lie over a pale sky; the gaps between them are dark.
const uint8_t theBackground[3] = {228, 234, 240};
const uint8_t theGapColour[3] = {48, 48, 48};
} // namespace

// Both values are raised to at least 1 because later code divides by them.
HOST_ContactSheet::HOST_ContactSheet(int columns, int shrink)
    : myColumns(std::max(1, columns)), myShrink(std::max(1, shrink))
{
}

bool
HOST_ContactSheet::addImage(const char *path, std::string &error)
{
    IMG_FileParms parms;
    parms.setDataType(IMG_UCHAR);
    std::unique_ptr<IMG_File> in(IMG_File::open(path, &parms));
    if (!in)
    {
        error = std::string("cannot read the image ") + path;
        return false;
    }
    const IMG_Stat &stat = in->getStat();
    const IMG_Plane *plane = stat.getNumPlanes() > 0 ? stat.getPlane(0) : nullptr;
    const int comps = plane ? plane->getComponentCount() : 0;
    const int w = int(stat.getDataWidth()), h = int(stat.getDataHeight());
    if (!plane || comps < 3)
    {
        error = std::string(path) + ": not an RGB or RGBA image";
        return false;
    }
    if (w < 1 || h < 1 || w > theMaxFrame || h > theMaxFrame)
    {
        error = std::string(path) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels; a frame has 1 to " + std::to_string(theMaxFrame) + " on each side";
        return false;
    }
    if (myCells.empty())
    {
        // If this frame fails further down, myCells is still empty and the next frame sets the
        // size afresh.
        myFrameWidth = w;
        myFrameHeight = h;
    }
    else if (w != myFrameWidth || h != myFrameHeight)
    {
        error = std::string(path) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, not " + std::to_string(myFrameWidth) + " x " +
                std::to_string(myFrameHeight) + " as the first frame";
        return false;
    }
    // Rows needed once this frame is added, rounded up: with 4 columns, 3 cells present give (3 +
    // 4) / 4 = 1 and 4 present give 2.
    const int64_t rows = (int64_t(myCells.size()) + myColumns) / myColumns;
    const int64_t cw = std::max(1, w / myShrink), ch = std::max(1, h / myShrink);
    // The width is tested for the full myColumns, even while there are fewer cells and getWidth
    // would return less. Testing before the pixels are read spares that work for a frame that
    // cannot fit.
    if (myColumns * (cw + theGap) + theGap > theMaxSheet ||
        rows * (ch + theGap) + theGap > theMaxSheet)
    {
        error = std::string("the sheet would pass ") + std::to_string(theMaxSheet) +
                " pixels on a side at " + path;
        return false;
    }

    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(comps));
    if (!in->readImage(pixels.data(), plane))
    {
        error = std::string("cannot read the pixels of ") + path;
        return false;
    }
    in->close();

    // Over the background, then the mean of each shrink x shrink block.
    std::vector<uint8_t> cell(size_t(cw * ch * 3));
    for (int64_t y = 0; y < ch; ++y)
        for (int64_t x = 0; x < cw; ++x)
        {
            uint32_t sum[3] = {0, 0, 0};
            int n = 0;
            // The min calls matter when a side is shorter than myShrink: the cell is then 1 pixel
            // and its block stops at the frame's edge. Pixels left over on the right or bottom are
            // dropped: width 100 with shrink 3 gives 33 columns from the first 99 pixels.
            for (int64_t sy = y * myShrink; sy < std::min<int64_t>(h, (y + 1) * myShrink); ++sy)
                for (int64_t sx = x * myShrink; sx < std::min<int64_t>(w, (x + 1) * myShrink);
                     ++sx)
                {
                    const uint8_t *p = &pixels[size_t((sy * w + sx) * comps)];
                    // Only a four-component plane has its last value used as alpha; others count
                    // as opaque.
                    const uint32_t a = comps == 4 ? p[3] : 255;
                    // The 127 rounds the division by 255 to the nearest value. A value of 100 with
                    // alpha 128 over background 228 gives (12800 + 28956 + 127) / 255 = 164.
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (p[c] * a + theBackground[c] * (255 - a) + 127) / 255;
                    ++n;
                }
            // n is at least 1, since each block holds a pixel. Adding n / 2 rounds the mean: a sum
            // of 10 over 4 pixels gives 12 / 4 = 3.
            for (int c = 0; c < 3; ++c)
                cell[size_t((y * cw + x) * 3 + c)] = uint8_t((sum[c] + n / 2) / n);
        }
    myCells.push_back(std::move(cell));
    return true;
}

int
HOST_ContactSheet::getColumns() const
{
    // A sheet with fewer frames than columns is only as wide as its frames; the lower bound of 1
    // keeps the divisions by this value valid when there are none.
    return std::max(1, std::min(myColumns, int(myCells.size())));
}

int
HOST_ContactSheet::getWidth() const
{
    if (myCells.empty())
        return 0;
    const int cw = std::max(1, myFrameWidth / myShrink);
    // There is a gap before each column and one more after the last.
    return getColumns() * (cw + theGap) + theGap;
}

int
HOST_ContactSheet::getHeight() const
{
    if (myCells.empty())
        return 0;
    const int ch = std::max(1, myFrameHeight / myShrink);
    // Rounded up, so 5 cells in 4 columns take 8 / 4 = 2 rows.
    const int rows = (int(myCells.size()) + getColumns() - 1) / getColumns();
    return rows * (ch + theGap) + theGap;
}

std::vector<uint8_t>
HOST_ContactSheet::getPixels() const
{
    const int w = getWidth(), h = getHeight();
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    // Fills everything with the gap colour first, so unused places in the last row keep it.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = theGapColour[i % 3];
    const int cw = std::max(1, myFrameWidth / myShrink);
    const int ch = std::max(1, myFrameHeight / myShrink);
    for (size_t k = 0; k < myCells.size(); ++k)
    {
        // Cells fill row by row: with 4 columns, cell 5 goes to column 1 of row 1, both counted
        // from 0.
        const int x0 = theGap + int(k % size_t(getColumns())) * (cw + theGap);
        const int y0 = theGap + int(k / size_t(getColumns())) * (ch + theGap);
        for (int y = 0; y < ch; ++y)
            std::copy_n(&myCells[k][size_t(y * cw * 3)], size_t(cw * 3),
                        &out[(size_t(y0 + y) * size_t(w) + size_t(x0)) * 3]);
    }
    return out;
}

bool
HOST_ContactSheet::write(const char *path, std::string &error) const
{
    if (myCells.empty())
    {
        error = "no frames for the sheet";
        return false;
    }
    const int w = getWidth(), h = getHeight();
    const std::vector<uint8_t> pixels = getPixels();
    IMG_Stat stat(unsigned(w), unsigned(h), IMG_UCHAR, IMG_RGB);
    // Written beside the target (same extension, so the same format) and
    // renamed over it only when complete.
    UT_FileReplacer target;
    std::unique_ptr<IMG_File> out(
        target.open(path) ? IMG_File::create(target.getTempPath(), stat) : nullptr);
    if (!out)
    {
        error = std::string("cannot create ") +
                (target.getErrno() != 0 ? target.getError() : std::string(path));
        return false;
    }
    // The first row that fails stops the loop and the file is aborted. Otherwise the result of
    // close decides, so an error at that point also prevents the commit.
    bool ok = true;
    for (int y = 0; ok && y < h; ++y)
        ok = out->write(y, &pixels[size_t(y) * size_t(w) * 3]);
    if (!ok)
        out->abortWrite();
    else
        ok = out->close();
    // The image object is destroyed before commit puts the file in place.
    out.reset();
    if (!ok)
    {
        error = std::string("cannot write the image ") + path;
        return false;
    }
    if (!target.commit())
    {
        error = "cannot write " + target.getError();
        return false;
    }
    return true;
}
