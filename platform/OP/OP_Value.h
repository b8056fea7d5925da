#ifndef OP_VALUE_H
#define OP_VALUE_H

// Change notification of a node: interests are (callee data, method)
// pairs, each registered once, told about every event in the order they
// were added.  A method may add or remove interests (its own included)
// while it is being told: removed ones are not called afterwards, added
// ones only from the next event.

#include "OP_EventType.h"

class OP_Node;

typedef void (*OP_EventMethod)(OP_Node *caller, void *callee, OP_EventType type, void *data);

class OP_Value
{
public:
    OP_Value();
    virtual ~OP_Value();

    OP_Value(const OP_Value &) = delete;
    OP_Value &operator=(const OP_Value &) = delete;

    // Adding a pair already registered does nothing.
    void addOpInterest(void *data, OP_EventMethod method);
    void removeOpInterest(void *data, OP_EventMethod method);
    bool hasOpInterest(void *data, OP_EventMethod method) const;
    int getNumOpInterests() const { return myCount; }

protected:
    void notifyInterests(OP_Node *caller, OP_EventType type, void *data);
    void removeAllOpInterests();

private:
    struct Interest
    {
        void *myData;
        OP_EventMethod myMethod;
    };
    int findInterest(void *data, OP_EventMethod method) const;

    Interest *myInterests;
    int myCount;
    int myCapacity;
};

#endif
