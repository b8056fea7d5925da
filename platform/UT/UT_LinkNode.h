#ifndef UT_LINKNODE_H
#define UT_LINKNODE_H

#include <iosfwd>

class UT_LinkList;

// A node of an intrusive doubly linked list (UT_LinkList). Subclasses add
// their data; the list deletes its nodes through the virtual destructor.
// A copy of a node is not linked.
class UT_LinkNode
{
public:
    UT_LinkNode() : myPrev(nullptr), myNext(nullptr) {}
    UT_LinkNode(const UT_LinkNode &) : myPrev(nullptr), myNext(nullptr) {}
    UT_LinkNode &operator=(const UT_LinkNode &) { return *this; }
    virtual ~UT_LinkNode();

    virtual const char *className() const;
    // Writes a one-line description (the class name).
    virtual void outTo(std::ostream &os) const;

    UT_LinkNode *prev() const { return myPrev; }
    UT_LinkNode *next() const { return myNext; }

private:
    UT_LinkNode *myPrev;
    UT_LinkNode *myNext;

    friend class UT_LinkList;
};

#endif
