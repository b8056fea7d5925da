#ifndef UT_OPTIONS_H
#define UT_OPTIONS_H

// A set of typed values by name, in the order the names were first set.
// Names are compared exactly (no case folding).  Every change calls the
// virtual optionChanged: with the option's name after a set, with null
// after a change of the whole set (assignment, merge, clear, load).
//
// A missing option reads as the type's default (0, false, zero vectors
// and matrices, the identity quaternion, the empty string).  The numeric
// kinds int, bool and float read as one another; a uv reads as a
// 2-vector, a uvw as a 3-vector and a quaternion as a 4-vector, and back.
//
// Saved forms (save/load; load recognises either by its first byte):
//
// Binary, all numbers big-endian:
//   4 bytes  magic 0x89 'O' 'P' 'T'
//   u32      payload size in bytes (what follows; at most 1 GiB)
//   text     set name
//   u32      option count
//   per option: text name (never null), u8 type code (UT_OptionType),
//   then the value: int i64; bool u8 0 or 1; float the 8 bytes of an
//   IEEE double; string a text; vectors, quaternion (x y z w), matrices
//   (row by row), uv, uvw: 2..16 IEEE single floats of 4 bytes each.
//   A text is u32 length (0xFFFFFFFF: null) then the bytes, no NUL.
//   The payload must be used up exactly.
//
// Text:
//   options "set name" {
//       "size" int 10
//       "on" bool true
//       "scale" float 0.25
//       "label" string "two\nlines"
//       "t" vector3 (1, 2, 3.5)
//       "m" matrix3 ((1, 0, 0), (0, 1, 0), (0, 0, 1))
//   }
//   Type words: int bool float string vector2 vector3 vector4 quaternion
//   matrix3 matrix4 uv uvw.  Texts are double-quoted with the escapes
//   \\ \" \n \t \r and \xHH, or the word null.  Numbers are written in
//   the shortest decimal form that reads back to the same value, with
//   '.' as the decimal point whatever the locale; values
//   that are not finite are written as '#' and the hex digits of their
//   IEEE bits (8 for singles, 16 for doubles).
//
// Loading checks every count and length against the bytes that remain,
// refuses repeated names, and on any failure leaves the set unchanged.

#include "SYS_Types.h"
#include "UT_OptionType.h"
#include "UT_VectorTypes.h"

#include <atomic>
#include <iosfwd>
#include <string>

class UT_IStream;
class UT_OptionEntry;
class UT_String;

// Small sets are copied by sharing one frozen copy of the source: the
// first change of a copy (or of the source) makes it a copy of its own.

class UT_Options
{
public:
    UT_Options();
    // Copies the values; no notification.
    UT_Options(const UT_Options &src);
    virtual ~UT_Options();

    // Becomes a copy of src, then optionChanged(null).
    UT_Options &operator=(const UT_Options &src);

    // Removes every option; optionChanged(null) when there were any.
    void clear();
    // Adds or replaces every option of src; optionChanged(null) when src
    // has any.
    void merge(const UT_Options &src);

    int getNumOptions() const { return myCount; }
    bool hasOption(const char *name) const { return findSlot(name) >= 0; }
    // By position (0 .. getNumOptions() - 1): null and UT_OPTION_INVALID
    // outside the range.
    const char *getOptionName(int i) const;
    UT_OptionType getOptionType(int i) const;
    const UT_OptionEntry *getOptionEntry(int i) const;
    // By name: UT_OPTION_INVALID and null when absent.  The entry stays
    // owned by the set (clone it to keep it).
    UT_OptionType getOptionType(const char *name) const;
    const UT_OptionEntry *getOptionEntry(const char *name) const;

    // The display text of an entry (the empty text for null): numbers in
    // their shortest exact decimal form, bools true/false, strings as they
    // are, vectors "(x, y, z)", matrices "((a, b, c), (d, e, f), ...)".
    static void getOptionString(const UT_OptionEntry *entry, UT_String &text);

    // Add or replace (the position of a replaced option is kept), then
    // optionChanged(name).  A null name sets nothing.
    void setOptionI(const char *name, int64 value);
    void setOptionB(const char *name, bool value);
    void setOptionF(const char *name, fpreal64 value);
    // A null text stays null.
    void setOptionS(const char *name, const char *value);
    void setOptionV2(const char *name, const UT_Vector2 &value);
    void setOptionV3(const char *name, const UT_Vector3 &value);
    void setOptionV4(const char *name, const UT_Vector4 &value);
    void setOptionQ(const char *name, const UT_Quaternion &value);
    // The same, trying the slot slotHint first (a caller that writes one
    // name often keeps it; it is updated when the name sits elsewhere).
    void setOptionV3(const char *name, const UT_Vector3 &value, int &slotHint);
    void setOptionQ(const char *name, const UT_Quaternion &value, int &slotHint);
    void setOptionM3(const char *name, const UT_Matrix3 &value, int &slotHint);
    void setOptionF(const char *name, fpreal64 value, int &slotHint);
    void setOptionM3(const char *name, const UT_Matrix3 &value);
    void setOptionM4(const char *name, const UT_Matrix4 &value);
    void setOptionUV(const char *name, const UT_Vector2 &value);
    void setOptionUVW(const char *name, const UT_Vector3 &value);
    // Adopts entry (deleted here when the name is null).
    void setOptionEntry(const char *name, UT_OptionEntry *entry);
    // Removes the option (the others keep their order); no notification.
    // False when there was none.
    bool removeOption(const char *name);

    int64 getOptionI(const char *name) const;
    bool getOptionB(const char *name) const;
    fpreal64 getOptionF(const char *name) const;
    // A copy of the text into value; false (value empty) when there is no
    // string option of that name.
    bool getOptionS(const char *name, UT_String &value) const;
    UT_Vector2 getOptionV2(const char *name) const;
    UT_Vector3 getOptionV3(const char *name) const;
    UT_Vector4 getOptionV4(const char *name) const;
    UT_Quaternion getOptionQ(const char *name) const;
    UT_Matrix3 getOptionM3(const char *name) const;
    UT_Matrix4 getOptionM4(const char *name) const;
    UT_Vector2 getOptionUV(const char *name) const;
    UT_Vector3 getOptionUVW(const char *name) const;

    // A hint that the set is read soon: its slots, or (entries) the
    // values they point to, which lie elsewhere.
    void prefetch(bool entries) const
    {
        if (!entries)
            __builtin_prefetch(mySlots);
        else
            for (int i = 0; i < myCount; ++i)
                __builtin_prefetch(mySlots[i].myEntry);
    }

    // Heap bytes held by the set (not counting the set object itself).
    int64 getMemoryUsage() const;

    // Writes the set under a name (null allowed) in the binary or the
    // text form; true when the stream took it.
    bool save(const char *name, std::ostream &os, bool binary = true) const;
    // The bytes save would write, appended to out; false (out as it was)
    // when the set is too large to save.
    bool appendSaved(const char *name, std::string &out, bool binary = true) const;
    // Reads either form at the stream's position.  A given name must
    // match the saved one exactly (null: any name).  On success the set
    // holds exactly what was saved; on failure it is unchanged.
    bool load(const char *name, UT_IStream &is);
    // The same for the binary form held in memory: size bytes at data that
    // are framed as exactly one saved set (isSavedBinary), read as load
    // reads them from a stream.
    bool loadBinary(const char *name, const char *data, size_t size);
    // True when the header at data gives the binary form a payload of
    // exactly the size bytes there.
    static bool isSavedBinary(const char *data, size_t size);

    // Called after every change (see above); does nothing here.
    virtual void optionChanged(const char *name);

private:
    struct Shared;
    struct Slot
    {
        char *myName;
        UT_OptionEntry *myEntry;
        uint32 myHash;
        uint32 myLength;
    };

    static uint32 hashName(const char *name, uint32 &length);
    int findSlot(const char *name) const;
    int findSlot(const char *name, uint32 hash, uint32 length) const;
    // The slot of name, added with a null entry when missing; -1 for null.
    int findOrAddSlot(const char *name);
    // The slot of name: slotHint when it still names it, else found or added
    // and kept in slotHint.
    int hintedSlot(const char *name, int &slotHint);
    void addToIndex(int slot);
    void rebuildIndex();
    void freeAll();
    // Into this empty set: shares src's frozen copy when src is small,
    // else copies (copyOwned).
    void copyFrom(const UT_Options &src);
    void copyOwned(const UT_Options &src);
    // Before any change: the frozen copy this set gave out is let go, and
    // a shared set becomes a copy of its own.
    void beginChange();
    void dropSnapshot();
    // Lets go of the shared copy; the set is then empty.
    void releaseShared();
    void swapContents(UT_Options &other);

    void removeLastSlot();
    template <typename IMPL, typename V> void setValue(const char *name, const V &value);
    template <typename IMPL, typename V>
    void setValueAt(int slot, const V &value);
    // Frees the slots a clear kept.
    void dropRetired();
    // copyFrom puts the names behind the slots, in their block; other
    // names are each their own.  True for a name in the slots' block.
    bool inSlotBlock(const char *name) const;
    // Frees a slot's name unless it lies in the slots' block.
    void freeName(char *name);
    // A merge of src into this empty set through the slots a clear kept,
    // when they hold src's names in src's order; false otherwise.
    bool reuseRetired(const UT_Options &src);
    // Takes the saved options after the set name when they have this
    // set's names, order and types: the values are set in place.
    bool loadInPlace(const char *data, size_t size);
    // load's binary form after its 8-byte header: length bytes at data.
    bool loadPayload(const char *name, const char *data, size_t length);

    Slot *mySlots;
    int32 *myIndex;       // open-addressed slot numbers, -1 empty; null when small
    int myCount;
    int myCapacity;
    // A clear keeps its slots (names and entries) past myCount, so that a
    // merge of the same names that follows reuses them; only while the set
    // is empty.
    int myRetired;
    uint32 myIndexMask;
    // The frozen copy this set's contents are (null: its own).
    Shared *myShared;
    // The frozen copy of this set given to its copies (null: none yet).
    mutable std::atomic<Shared *> mySnapshot;
};

#endif
