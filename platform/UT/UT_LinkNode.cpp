/*
 * Prints a node through the virtual className, so an override changes the output.
 */
#include "UT_LinkNode.h"

#include <ostream>

UT_LinkNode::~UT_LinkNode() {}

const char *
UT_LinkNode::className() const
{
    return "UT_LinkNode";
}

void
UT_LinkNode::outTo(std::ostream &os) const
{
    os << className() << '\n';
}
