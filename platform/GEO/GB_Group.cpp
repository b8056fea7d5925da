/*
 * Keeps group membership as bits in 64-bit words, with a running member count beside them. The
 * element-based calls ignore null and pass the element's number to the index-based ones, which
 * change a bit and the count together. The word array grows on demand, so a number beyond it is
 * simply not a member.
 */
#include "GB_Group.h"

#include "GB_Element.h"
#include "GB_GroupList.h"

GB_Group::GB_Group(GB_GroupList *list, const char *name, bool internal)
    : myList(list), myName(name ? name : ""), myEntries(0), myInternal(internal), myNext(nullptr)
{
}

void
GB_Group::addIndex(int num)
{
    if (num < 0)
        return;
    // Number 70 lands in word 1, bit 6.
    const size_t w = size_t(num >> 6);
    if (w >= myBits.size())
        myBits.resize(w + 1, 0);
    const uint64 bit = uint64(1) << (num & 63);
    // Only a bit that was clear raises the count, so adding a member twice is harmless.
    if (!(myBits[w] & bit))
    {
        myBits[w] |= bit;
        ++myEntries;
    }
}

void
GB_Group::removeIndex(int num)
{
    if (!containsIndex(num))
        return;
    myBits[size_t(num >> 6)] &= ~(uint64(1) << (num & 63));
    --myEntries;
}

void
GB_Group::toggleIndex(int num)
{
    if (containsIndex(num))
        removeIndex(num);
    else
        addIndex(num);
}

void
GB_Group::add(const GB_Element *e)
{
    if (e)
        addIndex(e->getNum());
}

void
GB_Group::remove(const GB_Element *e)
{
    if (e)
        removeIndex(e->getNum());
}

void
GB_Group::toggle(const GB_Element *e)
{
    if (e)
        toggleIndex(e->getNum());
}

bool
GB_Group::contains(const GB_Element *e) const
{
    return e && containsIndex(e->getNum());
}

void
GB_Group::toggleEntries()
{
    const int n = myList->getElementCount();
    const size_t words = size_t((n + 63) >> 6);
    myBits.resize(words, 0);
    for (size_t w = 0; w < words; ++w)
        myBits[w] = ~myBits[w];
    // Clears the bits past the last element, which the inversion has set: with 70 elements, word 1
    // keeps its low 6 bits. A multiple of 64 must skip this, as the mask would be 0 and wipe a
    // full word.
    if (n & 63)
        myBits[words - 1] &= (uint64(1) << (n & 63)) - 1;
    myEntries = n - myEntries;
}

void
GB_Group::clearEntries()
{
    myBits.clear();
    myEntries = 0;
}

void
GB_Group::getMembers(std::vector<int> &nums) const
{
    nums.clear();
    nums.reserve(size_t(myEntries));
    for (size_t w = 0; w < myBits.size(); ++w)
    {
        uint64 bits = myBits[w];
        while (bits)
        {
            const int b = __builtin_ctzll(bits);
            nums.push_back(int(w * 64) + b);
            // Drops the lowest set bit, so the loop runs once per member.
            bits &= bits - 1;
        }
    }
}

void
GB_Group::renumber(const std::vector<int> &new_num)
{
    // The result is built apart from the old bits, so a member already moved is not met again
    // under its new number. With new_num {0, -1, 1}, members 1 and 2 become just member 1. New
    // numbers must be distinct for the count to hold.
    std::vector<uint64> bits(myBits.size(), 0);
    int count = 0;
    for (size_t w = 0; w < myBits.size(); ++w)
    {
        uint64 word = myBits[w];
        while (word)
        {
            const size_t old = w * 64 + size_t(__builtin_ctzll(word));
            word &= word - 1;
            if (old >= new_num.size() || new_num[old] < 0)
                continue;
            const int n = new_num[old];
            if (size_t(n >> 6) >= bits.size())
                bits.resize(size_t(n >> 6) + 1, 0);
            bits[size_t(n >> 6)] |= uint64(1) << (n & 63);
            ++count;
        }
    }
    while (!bits.empty() && bits.back() == 0)
        bits.pop_back();
    myBits.swap(bits);
    myEntries = count;
}

int64
GB_Group::getMemoryUsage() const
{
    return int64(sizeof(*this) + myName.capacity() + myBits.capacity() * sizeof(uint64));
}
