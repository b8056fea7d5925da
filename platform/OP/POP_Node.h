/*
 * Passes its type id to the base node and returns itself from its cast, which needs no RTTI.
 */
#ifndef POP_NODE_H
#define POP_NODE_H

// Particle nodes (family POP_OPTYPE_ID).

#include "OP_Node.h"

class POP_Node : public OP_Node
{
public:
    POP_Node(OP_Node *parent, const char *name, const PRM_Template *templates = nullptr)
        : OP_Node(parent, name, templates, POP_OPTYPE_ID)
    {
    }

    POP_Node *castToPOPNode() override { return this; }
};

#endif
