/*
 * Hands OP_Node the object family id and returns itself from castToOBJNode, giving findOBJNode its
 * typed result.
 */
#ifndef OBJ_NODE_H
#define OBJ_NODE_H

// Object nodes (family OBJ_OPTYPE_ID).

#include "OP_Node.h"

class OBJ_Node : public OP_Node
{
public:
    OBJ_Node(OP_Node *parent, const char *name, const PRM_Template *templates = nullptr)
        : OP_Node(parent, name, templates, OBJ_OPTYPE_ID)
    {
    }

    OBJ_Node *castToOBJNode() override { return this; }
};

#endif
