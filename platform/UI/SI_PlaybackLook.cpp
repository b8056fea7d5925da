/*
 * Draws the key rows of a dope sheet and maps pixels to rows. setRows supplies the channel groups,
 * getUnderlayKeyFrames turns their key times into frames, and render paints the tick strip, then
 * each row with its current-frame line and key cells. Sizes, hit testing and drawing share
 * getTickPixels and getCellPixels, so rows line up. Frame positions, selection and drag state come
 * from the sheet.
 */
#include "SI_PlaybackLook.h"

#include "CH_MultiChannel.h"
#include "RE_Render.h"
#include "SI_ChannelDopeSheet.h"
#include "UI_Manager.h"

#include <algorithm>
#include <cmath>

const unsigned char SI_PlaybackLook::theKeyColor[3] = {60, 150, 220};
const unsigned char SI_PlaybackLook::theSelectedColor[3] = {250, 210, 40};
const unsigned char SI_PlaybackLook::theMarkedColor[3] = {230, 110, 30};
const unsigned char SI_PlaybackLook::theLockedColor[3] = {120, 120, 120};

namespace
{
void
color(RE_Render *r, const unsigned char c[3])
{
    r->setColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
}
} // namespace

SI_PlaybackLook::SI_PlaybackLook(SI_ChannelDopeSheet *sheet)
    : mySheet(sheet), myCellHeight(0.18), myTickHeight(0.14), myMode(0), myKeyEditing(false)
{
}

SI_PlaybackLook::~SI_PlaybackLook() = default;

// The flags are cut or padded with false to match the rows, so a row without a flag is not
// editable. The groups are kept as plain pointers and must stay valid while they are set.
void
SI_PlaybackLook::setRows(const std::vector<CH_MultiChannel *> &rows, const std::vector<bool> &editable)
{
    myRows = rows;
    myEditable = editable;
    myEditable.resize(myRows.size(), false);
}

bool
SI_PlaybackLook::isRowEditable(int i) const
{
    return i >= 0 && i < int(myEditable.size()) && myEditable[size_t(i)];
}

// At least one pixel, which also keeps rowAt from dividing by zero.
int
SI_PlaybackLook::getCellPixels() const
{
    return std::max(1, int(myCellHeight * UI_Manager::PIXELS_PER_UNIT + 0.5));
}

int
SI_PlaybackLook::getTickPixels() const
{
    return std::max(1, int(myTickHeight * UI_Manager::PIXELS_PER_UNIT + 0.5));
}

// Appends to frames without clearing it, in channel order, so the result is unsorted and can
// repeat a frame that several channels share.
void
SI_PlaybackLook::getUnderlayKeyFrames(std::vector<float> &frames, float first, float last, int row, int kind)
{
    if (kind != UNDERLAY_KEYS || !mySheet)
        return;
    const double rate = mySheet->getFrameRate();
    // A negative row means all rows; otherwise the loop starts at that row and ends after it.
    for (int i = std::max(row, 0); i < getNumRows() && (row < 0 || i == row); ++i)
    {
        const CH_MultiChannel *group = myRows[size_t(i)];
        for (int c = 0; group && c < group->entries(); ++c)
            for (int k = 0; k < (*group)(c)->getNumKeys(); ++k)
            {
                // Rounds to a whole frame counted from 1: time 0.5 at 24 frames a second gives 13.
                const float f = float(std::floor((*group)(c)->getKeyTime(k) * rate + 0.5) + 1);
                if (f >= first && f <= last)
                    frames.push_back(f);
            }
    }
}

int
SI_PlaybackLook::rowAt(int yFromTop) const
{
    // The tick strip has to be ruled out before dividing, since integer division would turn a
    // small negative y into row 0. With a strip of 14 and cells of 18 pixels, y 40 gives 26 / 18,
    // row 1.
    const int y = yFromTop - getTickPixels();
    if (y < 0)
        return -1;
    const int row = y / getCellPixels();
    return row < getNumRows() ? row : -1;
}

// Minimum, preferred and maximum height are equal, so the height is fixed by the row count, with
// room for one row even when there are none.
void
SI_PlaybackLook::getPreferredSizes(int &minw, int &minh, int &prefw, int &, int &prefh, int &maxh)
{
    const int h = getTickPixels() + std::max(1, getNumRows()) * getCellPixels();
    minw = 100;
    prefw = 400;
    minh = prefh = maxh = h;
}

void
SI_PlaybackLook::render(RE_Render *r, short x, short y, short width, short height, void *)
{
    r->setColor(0.2f, 0.2f, 0.2f);
    r->rectf(x, y, x + width, y + height);
    if (!mySheet)
        return;
    const int first = mySheet->getDisplayFirst(), last = mySheet->getDisplayLast();
    const int top = y + height; // rows go down from the top
    const int tick = getTickPixels(), cell = getCellPixels();
    // Ticks: every frame when there is room, else every tenth.
    const int n = last - first + 1;
    // 400 pixels for 100 frames leave 4 each, so every frame gets a tick; 120 frames leave 3, so
    // only every tenth does.
    const int every = n > 0 && width / n >= 4 ? 1 : 10;
    r->setColor(0.55f, 0.55f, 0.55f);
    for (int f = first; f <= last; ++f)
        if ((f - 1) % every == 0)
        {
            const float px = float(x + mySheet->pixelOf(f, width));
            // Every fifth tick is long: frames 1, 6 and 11, or 1, 51 and 101 when ticks are ten
            // apart.
            const int len = (f - 1) % (every * 5) == 0 ? tick - 1 : tick / 2;
            r->rectf(px, float(top - tick), px + 1, float(top - tick + len));
        }
    const double now = mySheet->getCurrentFrame();
    // Half a frame of margin at both ends, because a frame's cell reaches that far around its
    // centre.
    if (now >= first - 0.5 && now <= last + 0.5)
    {
        const float px = float(x + mySheet->pixelOf(now, width));
        r->setColor(0.9f, 0.2f, 0.2f);
        r->rectf(px - 1, float(top - tick), px + 1, float(top));
    }
    std::vector<float> marked;
    getUnderlayKeyFrames(marked, float(first), float(last), -1, UNDERLAY_MARKED);
    // The binary_search below needs sorted frames.
    std::sort(marked.begin(), marked.end());
    std::vector<double> selected;
    mySheet->getSelectedKeyFrames(selected);
    const double half = n > 0 ? 0.5 * double(width) / n : 0;
    for (int i = 0; i < getNumRows(); ++i)
    {
        // One pixel is left free above and below each row. With top 100, strip 14 and cell 18, row
        // 0 spans 69 to 85.
        const float y1 = float(top - tick - i * cell - 1), y0 = float(top - tick - (i + 1) * cell + 1);
        r->setColor(0.27f, 0.27f, 0.27f);
        r->rectf(float(x), y0, float(x + width), y1);
        const bool editable = mySheet->isRowEditable(i);
        const bool selRow = mySheet->hasSelection() && mySheet->getSelectedRow() == i;
        // The current frame's line, under the cells.
        const double cur = mySheet->getCurrentFrame();
        if (cur >= first - 0.5 && cur <= last + 0.5)
        {
            const float px = float(x + mySheet->pixelOf(cur, width));
            r->setColor(0.9f, 0.2f, 0.2f);
            r->rectf(px - 1, y0, px + 1, y1);
        }
        auto cellAt = [&](double f, const unsigned char c[3]) {
            const double cx = x + mySheet->pixelOf(f, width);
            color(r, c);
            // A pixel is taken off each side so that neighbouring keys stay apart: a frame 10
            // pixels wide gets a cell of 8.
            r->rectf(float(std::floor(cx - half + 1)), y0, float(std::floor(cx + half - 1)), y1);
        };
        std::vector<float> keys;
        getUnderlayKeyFrames(keys, -1e9f, 1e9f, i, UNDERLAY_KEYS);
        for (float f : keys)
        {
            if (f < first || f > last)
                continue;
            // The tolerance absorbs the rounding between float and double frames at the
            // selection's ends.
            const bool isSel = selRow && f >= mySheet->getSelectionFirst() - 1e-4 &&
                               f <= mySheet->getSelectionLast() + 1e-4;
            if (isSel && mySheet->getDragShift() != 0)
                continue; // drawn at the shifted place below
            const bool isMarked = std::binary_search(marked.begin(), marked.end(), f);
            // Selection wins over locking, and locking over marking, so a marked key in a locked
            // row is drawn as locked.
            cellAt(f, isSel ? theSelectedColor : !editable ? theLockedColor : isMarked ? theMarkedColor : theKeyColor);
        }
        // Drawn after the row's keys, so that selected keys being dragged lie on top of those they
        // pass over.
        if (selRow)
            for (double f : selected)
                if (f >= first && f <= last)
                    cellAt(f, theSelectedColor);
    }
}
