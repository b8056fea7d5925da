/*
 * Keeps the links, ends and counts of an owning intrusive list in step. A node leaves the active
 * chain through remove, on which destroy and stash build; the stash is a second chain, singly
 * linked, that unstash pops last in, first out.
 */
#include "UT_LinkList.h"

UT_LinkList::~UT_LinkList()
{
    clearActive();
    clearStashed();
}

void
UT_LinkList::append(UT_LinkNode *node)
{
    if (!node)
        return;
    node->myNext = nullptr;
    node->myPrev = myTail;
    if (myTail)
        myTail->myNext = node;
    else
        myHead = node;
    myTail = node;
    ++myLength;
}

UT_LinkNode *
UT_LinkList::remove(UT_LinkNode *node)
{
    if (!node)
        return nullptr;
    // The node must be in this list: a missing neighbour is read as that end of the list, and head
    // or tail moves accordingly.
    if (node->myPrev)
        node->myPrev->myNext = node->myNext;
    else
        myHead = node->myNext;
    if (node->myNext)
        node->myNext->myPrev = node->myPrev;
    else
        myTail = node->myPrev;
    node->myPrev = node->myNext = nullptr;
    --myLength;
    return node;
}

void
UT_LinkList::destroy(UT_LinkNode *node)
{
    delete remove(node);
}

void
UT_LinkList::stash(UT_LinkNode *node)
{
    if (!remove(node))
        return;
    node->myNext = myStash;
    myStash = node;
    ++myStashed;
}

UT_LinkNode *
UT_LinkList::unstash()
{
    UT_LinkNode *node = myStash;
    if (node)
    {
        myStash = node->myNext;
        node->myNext = nullptr;
        --myStashed;
    }
    return node;
}

void
UT_LinkList::clearActive()
{
    for (UT_LinkNode *node = myHead; node;)
    {
        // Read before the delete, which takes the link with it.
        UT_LinkNode *next = node->myNext;
        delete node;
        node = next;
    }
    myHead = myTail = nullptr;
    myLength = 0;
}

void
UT_LinkList::clearStashed()
{
    while (UT_LinkNode *node = unstash())
        delete node;
}
