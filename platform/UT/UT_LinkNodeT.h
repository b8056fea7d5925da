/*
 * Wraps a value as a list node whose neighbours come back in its own type.
 */
#ifndef UT_LINKNODET_H
#define UT_LINKNODET_H

#include "UT_LinkNode.h"

// A list node holding one value of T.
template <typename T>
class UT_LinkNodeT : public UT_LinkNode
{
public:
    UT_LinkNodeT() : myItem() {}
    explicit UT_LinkNodeT(const T &item) : myItem(item) {}

    T &getItem() { return myItem; }
    const T &getItem() const { return myItem; }

    // The downcasts are unchecked: a neighbour must be a UT_LinkNodeT of the same T.
    UT_LinkNodeT *prev() const { return static_cast<UT_LinkNodeT *>(UT_LinkNode::prev()); }
    UT_LinkNodeT *next() const { return static_cast<UT_LinkNodeT *>(UT_LinkNode::next()); }

private:
    T myItem;
};

#endif
