#ifndef TIVRO_DOPESHEETLOOK_H
#define TIVRO_DOPESHEETLOOK_H

// The dope sheet's look: cells whose image blocking moved away from its
// own frame are marked.

#include "SI_PlaybackLook.h"

class TIVRO_DopeSheet;
class TIVRO_ImageSource;

class TIVRO_DopeSheetLook : public SI_PlaybackLook
{
public:
    explicit TIVRO_DopeSheetLook(TIVRO_DopeSheet *sheet);
    ~TIVRO_DopeSheetLook() override;
    const char *className() const override { return "TIVRO_DopeSheetLook"; }

    void setSource(TIVRO_ImageSource *source) { mySource = source; }
    TIVRO_ImageSource *getSource() const { return mySource; }

    // Kind 2: the key frames whose image is not in place.  Without a
    // source the list is left alone.
    void getUnderlayKeyFrames(std::vector<float> &frames, float first, float last, int row,
                              int kind) override;

private:
    TIVRO_ImageSource *mySource;
};

#endif
