#ifndef UT_STRINGARRAY_H
#define UT_STRINGARRAY_H

// Ordered list of owned strings: every element is a heap UT_String holding
// its own copy of the text.

#include "UT_PtrArray.h"
#include "UT_String.h"

#include <string>
#include <vector>

// Comparators over two element slots. A null text compares as empty.
int cmpForward(UT_String *const *a, UT_String *const *b);
int cmpBackward(UT_String *const *a, UT_String *const *b);
int cmpForwardNumbered(UT_String *const *a, UT_String *const *b);
int cmpBackwardNumbered(UT_String *const *a, UT_String *const *b);

class UT_StringArray
{
public:
    typedef UT_PtrArray<UT_String *>::Comparator Comparator;

    UT_StringArray() {}
    // Copies each text of a null-terminated array.
    explicit UT_StringArray(const char *const *strs);
    UT_StringArray(const UT_StringArray &src);
    ~UT_StringArray();

    UT_StringArray &operator=(const UT_StringArray &src);

    int append(const char *str);
    int insert(const char *str, int index);
    int remove(int index);
    int removeLast();
    void clear();
    void resize(int count);
    // Moves every string of other to the end of this array; other ends up
    // empty. Returns the number moved.
    int merge(UT_StringArray &other);

    int entries() const { return (int)myArray.entries(); }

    UT_String &operator()(int i) { return *myArray(i); }
    const UT_String &operator()(int i) const { return *myArray(i); }
    UT_String &last() { return *myArray.last(); }
    const UT_String &last() const { return *myArray.last(); }

    // Index of the first element equal to str, -1 when absent. A null text
    // matches only an element whose text is null.
    int find(const char *str) const;

    void sort(bool ascending = true, bool numbered = false);
    void sort(Comparator compare);
    int sortedInsert(const char *str, bool ascending = true,
                     bool numbered = false);
    int sortedFind(const char *str, bool ascending = true,
                   bool numbered = false) const;

    bool operator==(const UT_StringArray &other) const;
    bool operator!=(const UT_StringArray &other) const
        { return !(*this == other); }

    int getLongestPrefixLength() const;

    void fromStdVectorOfStrings(const std::vector<std::string> &src);
    void toStdVectorOfStrings(std::vector<std::string> &dst) const;

private:
    static Comparator getComparator(bool ascending, bool numbered);

    UT_PtrArray<UT_String *> myArray;
};

#endif
