#ifndef PRM_CHOICELIST_H
#define PRM_CHOICELIST_H

// A parameter's menu: a fixed item list (PRM_Name array ended by a name
// with a null token) or a generator that fills the items each time the menu
// is asked for.  The kind says how a pick changes the value: REPLACE sets
// it, TOGGLE adds or removes the token, APPEND adds it; EXCLUSIVE marks a
// menu whose value must be one of the items.  Ordinal parameters store the
// index of the chosen item, string parameters its token.

#include "SYS_Types.h"

class PRM_Name;
class PRM_Parm;
class PRM_SpareData;

enum PRM_ChoiceListType
{
    PRM_CHOICELIST_REPLACE = 0x0001,
    PRM_CHOICELIST_TOGGLE = 0x0002,
    PRM_CHOICELIST_APPEND = 0x0004,
    PRM_CHOICELIST_EXCLUSIVE = 0x1000,
    // One item of the list, replacing the value (kind 0x1001).
    PRM_CHOICELIST_SINGLE = PRM_CHOICELIST_EXCLUSIVE | PRM_CHOICELIST_REPLACE
};

// Fills names with at most size - 1 items and an end marker.
typedef void (*PRM_ChoiceGenFunc)(void *data, PRM_Name *names, int size,
                                  const PRM_SpareData *spare, PRM_Parm *parm);

class PRM_ChoiceList
{
public:
    constexpr PRM_ChoiceList(int type, const PRM_Name *items)
        : myType(type), myItems(items), myGenerator(nullptr)
    {
    }
    constexpr PRM_ChoiceList(int type, PRM_ChoiceGenFunc generator)
        : myType(type), myItems(nullptr), myGenerator(generator)
    {
    }

    constexpr int getType() const { return myType; }
    constexpr bool isExclusive() const { return (myType & PRM_CHOICELIST_EXCLUSIVE) != 0; }
    // The fixed item list, or null for a generated menu.
    constexpr const PRM_Name *getItems() const { return myItems; }
    constexpr PRM_ChoiceGenFunc getGenerator() const { return myGenerator; }

    // The current items into names (at most size - 1 and an end marker);
    // returns how many.  data, spare and parm go to a generator.
    int getChoiceNames(PRM_Name *names, int size, void *data = nullptr,
                       const PRM_SpareData *spare = nullptr, PRM_Parm *parm = nullptr) const;
    // Fixed lists only: the number of items, the index of the item with
    // this token (-1 when none) and the item at an index (null outside).
    int getNumItems() const;
    int findItemIndex(const char *token) const;
    const PRM_Name *getItem(int index) const;

private:
    int myType;
    const PRM_Name *myItems;
    PRM_ChoiceGenFunc myGenerator;
};

#endif
