#ifndef UT_LINKLISTT_H
#define UT_LINKLISTT_H

#include "UT_LinkList.h"
#include "UT_LinkNodeT.h"

#include <new>

// A linked list of values of T, each in its own UT_LinkNodeT. Copies copy
// the values (the stash is not copied). Only UT_LinkNodeT<T> nodes may be
// linked into it.
template <typename T>
class UT_LinkListT : public UT_LinkList
{
public:
    typedef UT_LinkNodeT<T> Node;

    UT_LinkListT() {}
    UT_LinkListT(const UT_LinkListT &src) : UT_LinkList() { copyFrom(src); }
    UT_LinkListT &operator=(const UT_LinkListT &src)
    {
        if (this != &src)
        {
            clearActive();
            copyFrom(src);
        }
        return *this;
    }

    using UT_LinkList::append;
    // Appends a new node holding a copy of item; the node, or null when
    // memory cannot be had.
    Node *append(const T &item)
    {
        Node *node = new (std::nothrow) Node(item);
        UT_LinkList::append(node);
        return node;
    }

    Node *head() const { return static_cast<Node *>(UT_LinkList::head()); }
    Node *tail() const { return static_cast<Node *>(UT_LinkList::tail()); }

private:
    void copyFrom(const UT_LinkListT &src)
    {
        for (const Node *node = src.head(); node; node = node->next())
            append(node->getItem());
    }
};

#endif
