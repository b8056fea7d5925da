/*
 * Keeps a growable array of (callee, method) pairs and calls them when an event is sent. Adding,
 * removing and asking all rest on one linear search, and the array order is the calling order.
 * Sending works from a copy, checked against the live array before each call.
 */
#include "OP_Value.h"

#include <cstring>

OP_Value::OP_Value() : myInterests(nullptr), myCount(0), myCapacity(0)
{
}

OP_Value::~OP_Value()
{
    delete[] myInterests;
}

int
OP_Value::findInterest(void *data, OP_EventMethod method) const
{
    for (int i = 0; i < myCount; ++i)
        if (myInterests[i].myData == data && myInterests[i].myMethod == method)
            return i;
    return -1;
}

void
OP_Value::addOpInterest(void *data, OP_EventMethod method)
{
    if (!method || findInterest(data, method) >= 0)
        return;
    if (myCount == myCapacity)
    {
        // Capacity runs 4, 8, 16 and so on.
        const int cap = myCapacity ? myCapacity * 2 : 4;
        Interest *grown = new Interest[cap];
        if (myCount)
            std::memcpy(grown, myInterests, sizeof(Interest) * myCount);
        delete[] myInterests;
        myInterests = grown;
        myCapacity = cap;
    }
    myInterests[myCount++] = Interest{data, method};
}

void
OP_Value::removeOpInterest(void *data, OP_EventMethod method)
{
    const int i = findInterest(data, method);
    if (i < 0)
        return;
    // Closing the gap keeps the calling order: with 5 pairs and i = 1, three move down.
    std::memmove(myInterests + i, myInterests + i + 1, sizeof(Interest) * (myCount - i - 1));
    --myCount;
}

bool
OP_Value::hasOpInterest(void *data, OP_EventMethod method) const
{
    return findInterest(data, method) >= 0;
}

void
OP_Value::removeAllOpInterests()
{
    // The array is kept for later adds.
    myCount = 0;
}

void
OP_Value::notifyInterests(OP_Node *caller, OP_EventType type, void *data)
{
    if (myCount == 0)
        return;
    // Tell a snapshot: methods may change the list while being told.
    Interest local[8];
    const int n = myCount;
    // Up to 8 pairs need no heap allocation.
    Interest *snap = n <= 8 ? local : new Interest[n];
    std::memcpy(snap, myInterests, sizeof(Interest) * n);
    // The search skips pairs that an earlier method removed.
    for (int i = 0; i < n; ++i)
        if (findInterest(snap[i].myData, snap[i].myMethod) >= 0)
            snap[i].myMethod(caller, snap[i].myData, type, data);
    if (snap != local)
        delete[] snap;
}
