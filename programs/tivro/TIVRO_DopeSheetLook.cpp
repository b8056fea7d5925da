/*
 * Narrows the base look's key frames to those whose image the source reports as out of place.
 */
#include "TIVRO_DopeSheetLook.h"

#include "TIVRO_DopeSheet.h"
#include "TIVRO_ImageSource.h"

#include <cmath>

TIVRO_DopeSheetLook::TIVRO_DopeSheetLook(TIVRO_DopeSheet *sheet) : SI_PlaybackLook(sheet), mySource(nullptr) {}

TIVRO_DopeSheetLook::~TIVRO_DopeSheetLook() = default;

void
TIVRO_DopeSheetLook::getUnderlayKeyFrames(std::vector<float> &frames, float first, float last, int row, int kind)
{
    if (!mySource)
        return;
    if (kind != UNDERLAY_MARKED)
    {
        SI_PlaybackLook::getUnderlayKeyFrames(frames, first, last, row, kind);
        return;
    }
    std::vector<float> keys;
    SI_PlaybackLook::getUnderlayKeyFrames(keys, first, last, row, UNDERLAY_KEYS);
    // The keys are gathered in a list of their own because frames may already hold entries.
    // Rounding makes a key at 11.9999 ask about frame 12.
    for (float f : keys)
        if (!mySource->isFrameInPlace(int(std::floor(f + 0.5))))
            frames.push_back(f);
}
