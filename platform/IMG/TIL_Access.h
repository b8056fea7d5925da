#ifndef TIL_ACCESS_H
#define TIL_ACCESS_H

// Opens an image source for the life of this object (closing it at the
// end) and says whether the open succeeded.

#include "TIL_ImageSource.h"

class TIL_Access
{
public:
    TIL_Access(TIL_ImageSource *source, int flag, double time)
        : mySource(source), myToken(0), myValid(source && source->open(myToken, flag, time))
    {
    }
    ~TIL_Access()
    {
        if (mySource)
            mySource->close(myToken);
    }
    TIL_Access(const TIL_Access &) = delete;
    TIL_Access &operator=(const TIL_Access &) = delete;

    bool isValid() const { return myValid; }

private:
    TIL_ImageSource *mySource;
    int myToken;
    bool myValid;
};

#endif
