#ifndef OP_OPTYPEID_H
#define OP_OPTYPEID_H

// The family of a node.  The numbers are stable.
enum OP_OpTypeId
{
    OBJ_OPTYPE_ID = 0,
    SOP_OPTYPE_ID = 1,
    POP_OPTYPE_ID = 2,
    ROP_OPTYPE_ID = 3,
    SHOP_OPTYPE_ID = 4,
    CHOP_OPTYPE_ID = 5,
    COP2_OPTYPE_ID = 6,
    DOP_OPTYPE_ID = 7,
    VOP_OPTYPE_ID = 8,
    // Networks that only hold other nodes, and the director.
    MGR_OPTYPE_ID = 9,
    DIR_OPTYPE_ID = 10
};

#endif
