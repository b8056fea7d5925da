/*
 * Passes its type id to the base node and returns itself from its cast, which needs no RTTI.
 */
#ifndef SOP_NODE_H
#define SOP_NODE_H

// Geometry nodes (family SOP_OPTYPE_ID).

#include "OP_Node.h"

class SOP_Node : public OP_Node
{
public:
    SOP_Node(OP_Node *parent, const char *name, const PRM_Template *templates = nullptr)
        : OP_Node(parent, name, templates, SOP_OPTYPE_ID)
    {
    }

    SOP_Node *castToSOPNode() override { return this; }
};

#endif
