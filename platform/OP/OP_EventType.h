#ifndef OP_EVENTTYPE_H
#define OP_EVENTTYPE_H

// What happened to a node, as told to its interests.  The numbers are
// stable.
enum OP_EventType
{
    // Renamed; data is null.
    OP_NAME_CHANGED = 0,
    // A parameter value changed; data is the parameter index (intptr_t).
    OP_PARM_CHANGED = 1,
    // The node is being deleted; data is null.  Interests are dropped
    // afterwards.
    OP_NODE_DELETED = 2
};

#endif
