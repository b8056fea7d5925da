#ifndef IMG_FILETAGLIST_H
#define IMG_FILETAGLIST_H

// A menu over a static array of IMG_FileTag rows (or over nothing); the
// rows are borrowed and must outlive the list.

class IMG_FileTag;

class IMG_FileTagList
{
public:
    explicit IMG_FileTagList(const IMG_FileTag *tags = nullptr);

    int entries() const { return myCount; }
    const IMG_FileTag *getTag(int i) const;
    // The index of a token, -1 when the menu has none.
    int findToken(const char *token) const;

private:
    const IMG_FileTag *myTags;
    int myCount;
};

#endif
