#ifndef SPY_HISTORY_H
#define SPY_HISTORY_H

#include <string>

class UT_IStream;
struct SPY_PickMask;

// Three most-recent-first lists without duplicates (jump, unix command and
// spy command), kept between runs in the history file.
class SPY_History
{
public:
    enum List { JUMP = 0, UNIX = 1, SPY = 2, LISTS = 3 };
    enum { SLOTS = 35 };

    SPY_History();
    ~SPY_History();
    SPY_History(const SPY_History &) = delete;
    SPY_History &operator=(const SPY_History &) = delete;

    void add(int list, const char *text) { replace(list, text, text); }
    void replace(int list, const char *newText, const char *oldText);
    int find(int list, const char *text) const;
    // Null for an empty slot.
    const char *text(int list, int slot) const;
    // Replaces the text of a slot (null empties it); the record stays.
    void setText(int list, int slot, const char *text);
    SPY_PickMask *mask(int list, int slot) const;
    // Takes the record over; the old one is freed.
    void setMask(int list, int slot, SPY_PickMask *mask);
    bool empty(int list) const { return !text(list, 0); }
    int used(int list) const;

    void clear();
    // Missing file: empty lists, true.  Lines are read whole.
    bool load(const char *path);
    void load(UT_IStream &is);
    // The file is created with mode 0600.  False when it cannot be written.
    bool save(const char *path) const;

private:
    void freeSlot(int list, int slot);
    bool removeText(int list, const char *text);

    struct Entry
    {
        char *text;
        SPY_PickMask *mask;
    };
    Entry myLists[LISTS][SLOTS];
};

#endif
