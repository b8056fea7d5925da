/*
 * Supplies OP_Node with the dynamics family id and returns itself from castToDOPNode, so
 * findDOPNode can yield the typed node.
 */
#ifndef DOP_NODE_H
#define DOP_NODE_H

// Dynamics nodes (family DOP_OPTYPE_ID).

#include "OP_Node.h"

class DOP_Node : public OP_Node
{
public:
    DOP_Node(OP_Node *parent, const char *name, const PRM_Template *templates = nullptr)
        : OP_Node(parent, name, templates, DOP_OPTYPE_ID)
    {
    }

    DOP_Node *castToDOPNode() override { return this; }
};

#endif
