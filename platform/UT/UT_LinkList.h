#ifndef UT_LINKLIST_H
#define UT_LINKLIST_H

#include "UT_LinkNode.h"

// Intrusive doubly linked list of UT_LinkNode objects, which it owns. Nodes
// taken out of the active list may be stashed: kept, still owned, for
// reuse (unstash) or deletion (clearStashed). The list holds no pointer to
// itself, so it may be moved bytewise (as UT_RefArray does).
class UT_LinkList
{
public:
    UT_LinkList() : myHead(nullptr), myTail(nullptr), myStash(nullptr), myLength(0), myStashed(0) {}
    // Deletes the active and the stashed nodes.
    ~UT_LinkList();

    UT_LinkList(const UT_LinkList &) = delete;
    UT_LinkList &operator=(const UT_LinkList &) = delete;

    // Links an unlinked node at the end; the list owns it from now on.
    void append(UT_LinkNode *node);
    // Unlinks a node of the active list and hands it back to the caller.
    UT_LinkNode *remove(UT_LinkNode *node);
    // Unlinks and deletes a node of the active list.
    void destroy(UT_LinkNode *node);
    // Moves a node of the active list to the stash.
    void stash(UT_LinkNode *node);
    // The node stashed last, now the caller's; null when none is stashed.
    UT_LinkNode *unstash();

    // Delete every active, respectively every stashed, node.
    void clearActive();
    void clearStashed();

    UT_LinkNode *head() const { return myHead; }
    UT_LinkNode *tail() const { return myTail; }
    int length() const { return myLength; }
    bool isEmpty() const { return myLength == 0; }
    int stashedLength() const { return myStashed; }

private:
    UT_LinkNode *myHead;
    UT_LinkNode *myTail;
    // Stashed nodes, chained through their next links.
    UT_LinkNode *myStash;
    int myLength;
    int myStashed;
};

#endif
