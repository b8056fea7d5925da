#ifndef GB_GROUP_H
#define GB_GROUP_H

#include "SYS_Types.h"
#include <string>
#include <vector>

class GB_Element;
class GB_GroupList;

// A named set of elements of one class (points or primitives), kept as one
// bit per element number.  When elements are deleted the detail renumbers
// every group along with its elements.
class GB_Group
{
public:
    virtual ~GB_Group() = default;
    GB_Group(const GB_Group &) = delete;
    GB_Group &operator=(const GB_Group &) = delete;

    const char *getName() const { return myName.c_str(); }
    bool isInternal() const { return myInternal; }
    // The next group of the same list, null after the last.
    GB_Group *next() const { return myNext; }

    void add(const GB_Element *e);
    void addIndex(int num);
    void remove(const GB_Element *e);
    void removeIndex(int num);
    void toggle(const GB_Element *e);
    void toggleIndex(int num);
    // Toggles every element of the detail: members leave, the others join.
    void toggleEntries();
    bool contains(const GB_Element *e) const;
    bool containsIndex(int num) const
    {
        return num >= 0 && size_t(num >> 6) < myBits.size() &&
               (myBits[size_t(num >> 6)] >> (num & 63) & 1);
    }
    int entries() const { return myEntries; }
    bool isEmpty() const { return myEntries == 0; }
    void clearEntries();
    // The member numbers in increasing order.
    void getMembers(std::vector<int> &nums) const;

    int64 getMemoryUsage() const;

protected:
    GB_Group(GB_GroupList *list, const char *name, bool internal);

private:
    friend class GB_GroupList;
    // new_num[i]: the new number of element i, -1 when it is gone.
    void renumber(const std::vector<int> &new_num);

    GB_GroupList *myList;
    std::string myName;
    std::vector<uint64> myBits;
    int myEntries;
    bool myInternal;
    GB_Group *myNext;
};

#endif
