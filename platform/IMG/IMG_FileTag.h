#ifndef IMG_FILETAG_H
#define IMG_FILETAG_H

// One value of an option menu: the token stored and the label shown.  Menus
// are static arrays of tags ended by a tag of two null strings.

#include "UT_String.h"

class IMG_FileTag
{
public:
    IMG_FileTag(const char *token = nullptr, const char *label = nullptr)
        : myToken(token), myLabel(label) {}

    const char *getToken() const { return myToken.buffer(); }
    const char *getLabel() const { return myLabel.buffer(); }
    bool isEnd() const { return !myToken.buffer(); }

private:
    UT_String myToken;
    UT_String myLabel;
};

#endif
