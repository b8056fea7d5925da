#ifndef IMG_FILEOPTIONLIST_H
#define IMG_FILEOPTIONLIST_H

// The options of a format over a static array of IMG_FileOption rows ended
// by an end row; the rows are borrowed.

class IMG_FileOption;

class IMG_FileOptionList
{
public:
    explicit IMG_FileOptionList(const IMG_FileOption *options = nullptr);

    int entries() const { return myCount; }
    const IMG_FileOption *getOption(int i) const;
    const IMG_FileOption *findOption(const char *token) const;

private:
    const IMG_FileOption *myOptions;
    int myCount;
};

#endif
