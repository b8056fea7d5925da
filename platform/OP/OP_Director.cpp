/*
 * Keeps one process-wide director pointer; a dying director clears it only if it is still the
 * current one.
 */
#include "OP_Director.h"

namespace {
OP_Director *theDirector = nullptr;
}

OP_Director::OP_Director() : OP_Node(nullptr, "", nullptr, DIR_OPTYPE_ID)
{
    theDirector = this;
}

OP_Director::~OP_Director()
{
    if (theDirector == this)
        theDirector = nullptr;
}

OP_Director *
OPgetDirector()
{
    return theDirector;
}

void
OPsetDirector(OP_Director *dir)
{
    theDirector = dir;
}
