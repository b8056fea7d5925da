/*
 * Fixes the family id passed to OP_Node and answers castToCHOPNode with the node itself, which
 * findCHOPNode relies on.
 */
#ifndef CHOP_NODE_H
#define CHOP_NODE_H

// Channel nodes (family CHOP_OPTYPE_ID).

#include "OP_Node.h"

class CHOP_Node : public OP_Node
{
public:
    CHOP_Node(OP_Node *parent, const char *name, const PRM_Template *templates = nullptr)
        : OP_Node(parent, name, templates, CHOP_OPTYPE_ID)
    {
    }

    CHOP_Node *castToCHOPNode() override { return this; }
};

#endif
