/*
 * Fixes the compositing family id for OP_Node and overrides castToCOP2Node to return itself, the
 * answer findCOP2Node passes on.
 */
#ifndef COP2_NODE_H
#define COP2_NODE_H

// Compositing nodes (family COP2_OPTYPE_ID).

#include "OP_Node.h"

class COP2_Node : public OP_Node
{
public:
    COP2_Node(OP_Node *parent, const char *name, const PRM_Template *templates = nullptr)
        : OP_Node(parent, name, templates, COP2_OPTYPE_ID)
    {
    }

    COP2_Node *castToCOP2Node() override { return this; }
};

#endif
