#ifndef ZCC_Pragma_h
#define ZCC_Pragma_h

#include <UT_String.h>

// One kept "#pragma" line (one trailing line break removed).
class ZCC_Pragma
{
public:
    ZCC_Pragma(const char *text, int fileId, int line);

    const char *getText() const { return myText.nonNullBuffer(); }
    int getFileId() const { return myFileId; }
    int getLine() const { return myLine; }

private:
    UT_String myText;
    int myFileId;
    int myLine;
};

#endif
