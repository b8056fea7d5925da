/*
 * Keeps a list of heap strings through an array of raw pointers, so creating, deleting and handing
 * over the strings is done by hand here. Texts come in through utNewString(), which gives each
 * slot its own object; remove(), clear() and a shrinking resize() delete them again, while merge()
 * passes the pointers on. Other methods dereference slots without a check, so a slot must never be
 * left without a string. Sorting and sorted lookup share the comparators picked by
 * getComparator().
 */
#include "UT_StringArray.h"

#include <cstring>

namespace {

inline const char *
utText(const UT_String *s)
{
    const char *t = s->buffer();
    return t ? t : "";
}

inline UT_String *
utNewString(const char *str)
{
    return new UT_String(str, 1);
}

} // namespace

int
cmpForward(UT_String *const *a, UT_String *const *b)
{
    return ::strcmp(utText(*a), utText(*b));
}

int
cmpBackward(UT_String *const *a, UT_String *const *b)
{
    // Swapping the operands reverses the order without negating the result.
    return ::strcmp(utText(*b), utText(*a));
}

int
cmpForwardNumbered(UT_String *const *a, UT_String *const *b)
{
    return UT_String::compareNumberedString(utText(*a), utText(*b));
}

int
cmpBackwardNumbered(UT_String *const *a, UT_String *const *b)
{
    return UT_String::compareNumberedString(utText(*b), utText(*a));
}

UT_StringArray::Comparator
UT_StringArray::getComparator(bool ascending, bool numbered)
{
    if (ascending)
        return numbered ? cmpForwardNumbered : cmpForward;
    return numbered ? cmpBackwardNumbered : cmpBackward;
}

UT_StringArray::UT_StringArray(const char *const *strs)
{
    if (!strs)
        return;
    for (; *strs; ++strs)
        append(*strs);
}

// The array starts out empty here, so the clear() inside the assignment has nothing to delete.
UT_StringArray::UT_StringArray(const UT_StringArray &src)
{
    *this = src;
}

UT_StringArray::~UT_StringArray()
{
    clear();
}

UT_StringArray &
UT_StringArray::operator=(const UT_StringArray &src)
{
    // Without this test, clear() would delete the very strings about to be copied.
    if (&src == this)
        return *this;
    clear();
    unsigned n = src.myArray.entries();
    myArray.resize(n);
    myArray.entries(n);
    for (unsigned i = 0; i < n; ++i)
        myArray(i) = utNewString(src.myArray(i)->buffer());
    return *this;
}

int
UT_StringArray::append(const char *str)
{
    return (int)myArray.append(utNewString(str));
}

int
UT_StringArray::insert(const char *str, int index)
{
    if (index < 0)
        index = 0;
    // Past the end the gap gets empty strings, so no slot is left without
    // a string of its own.
    if (index > entries())
    {
        // With 2 entries and index 5, slots 2 to 4 get empty strings and the new text lands in
        // slot 5.
        unsigned old = myArray.entries();
        myArray.entries((unsigned)index);
        for (unsigned i = old; i < (unsigned)index; ++i)
            myArray(i) = utNewString("");
    }
    return (int)myArray.insert(utNewString(str), (unsigned)index);
}

int
UT_StringArray::remove(int index)
{
    if (index < 0 || index >= entries())
        return -1;
    // The string goes first, because its pointer is lost once the slot is removed.
    delete myArray(index);
    return (int)myArray.removeAt((unsigned)index);
}

int
UT_StringArray::removeLast()
{
    // An empty array yields 0 here, not the -1 that remove() gives for a bad index.
    if (entries() == 0)
        return 0;
    return remove(entries() - 1);
}

void
UT_StringArray::clear()
{
    for (unsigned i = myArray.entries(); i-- > 0;)
        delete myArray(i);
    myArray.entries(0);
}

void
UT_StringArray::resize(int count)
{
    if (count < 0)
        count = 0;
    unsigned n = (unsigned)count;
    unsigned old = myArray.entries();
    if (n > old)
    {
        myArray.resize(n);
        myArray.entries(n);
        for (unsigned i = old; i < n; ++i)
            myArray(i) = utNewString("");
    }
    else
    {
        // Shrinking from 5 to 3 deletes strings 4 and 3 before their slots are dropped.
        for (unsigned i = old; i-- > n;)
            delete myArray(i);
        myArray.resize(n);
        myArray.entries(n);
    }
}

int
UT_StringArray::merge(UT_StringArray &other)
{
    // Merging with itself would end by emptying the array and losing its strings.
    if (&other == this)
        return 0;
    int n = other.entries();
    myArray.concat(other.myArray);
    // Only the slots are dropped: the strings now belong to this array, and other.clear() would
    // delete them.
    other.myArray.entries(0);
    return n;
}

int
UT_StringArray::find(const char *str) const
{
    unsigned n = myArray.entries();
    for (unsigned i = 0; i < n; ++i)
    {
        const char *t = myArray(i)->buffer();
        // Null and empty texts differ here, unlike in the comparators, which treat them as equal.
        if (!str || !t)
        {
            if (!str && !t)
                return (int)i;
        }
        else if (::strcmp(t, str) == 0)
        {
            return (int)i;
        }
    }
    return -1;
}

void
UT_StringArray::sort(bool ascending, bool numbered)
{
    myArray.sort(getComparator(ascending, numbered));
}

void
UT_StringArray::sort(Comparator compare)
{
    myArray.sort(compare);
}

int
UT_StringArray::sortedInsert(const char *str, bool ascending, bool numbered)
{
    // The flags must match the order the array already has, or the new string has no well-defined
    // place.
    return (int)myArray.sortedInsert(utNewString(str),
                                     getComparator(ascending, numbered));
}

int
UT_StringArray::sortedFind(const char *str, bool ascending,
                           bool numbered) const
{
    // The key only borrows str for the duration of the search, so no text is copied.
    UT_String key(str);
    return myArray.find(&key, getComparator(ascending, numbered));
}

bool
UT_StringArray::operator==(const UT_StringArray &other) const
{
    unsigned n = myArray.entries();
    if (n != other.myArray.entries())
        return false;
    for (unsigned i = 0; i < n; ++i)
    {
        const char *a = myArray(i)->buffer();
        const char *b = other.myArray(i)->buffer();
        if (!a || !b)
        {
            if (a || b)
                return false;
        }
        else if (::strcmp(a, b) != 0)
        {
            return false;
        }
    }
    return true;
}

int
UT_StringArray::getLongestPrefixLength() const
{
    unsigned n = myArray.entries();
    if (n == 0)
        return 0;
    const char *first = myArray(0)->buffer();
    if (!first)
        return 0;
    int len = (int)::strlen(first);
    for (unsigned i = 1; i < n && len > 0; ++i)
    {
        const char *t = myArray(i)->buffer();
        if (!t)
            return 0;
        int k = 0;
        // For "abcd", "abx", "abc" the length goes 4, 2, 2. A shorter text stops the loop at its
        // NUL, which differs from any character of first within len.
        while (k < len && t[k] == first[k])
            ++k;
        len = k;
    }
    return len;
}

void
UT_StringArray::fromStdVectorOfStrings(const std::vector<std::string> &src)
{
    clear();
    // Passing c_str() means a text with an embedded NUL is cut there.
    for (const std::string &s : src)
        append(s.c_str());
}

void
UT_StringArray::toStdVectorOfStrings(std::vector<std::string> &dst) const
{
    unsigned n = myArray.entries();
    // Existing elements of dst are kept and the texts are added after them.
    dst.reserve(dst.size() + n);
    for (unsigned i = 0; i < n; ++i)
    {
        const char *t = myArray(i)->buffer();
        dst.emplace_back(t ? t : "");
    }
}
