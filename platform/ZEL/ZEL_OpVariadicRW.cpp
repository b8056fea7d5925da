/*
 * Works out which arguments of one op call are read or written. The calls build on each other:
 * setOpCode, setArgCount, setArg for each argument, computeRW, then getArgRW.
 */
#include "ZEL_OpVariadicRW.h"

#include "ZEL_OpCode.h"

ZEL_OpVariadicRW::ZEL_OpVariadicRW() : myOp(nullptr)
{
}

void
ZEL_OpVariadicRW::setOpCode(const ZEL_OpCode *op)
{
    myOp = op;
    // Arguments of the previous op are dropped, so setArgCount must follow.
    myArgs.clear();
}

bool
ZEL_OpVariadicRW::isVariadic() const
{
    return myOp && myOp->isVariadic();
}

void
ZEL_OpVariadicRW::setArgCount(int count)
{
    myArgs.assign(count > 0 ? (size_t)count : 0, Arg());
}

void
ZEL_OpVariadicRW::setArg(int index, int type, const char *text)
{
    if (index < 0 || index >= (int)myArgs.size())
        return;
    myArgs[index].type = type;
    myArgs[index].hasText = text != nullptr;
    myArgs[index].text = text ? text : "";
}

void
ZEL_OpVariadicRW::computeRW()
{
    const int fixed = myOp ? myOp->getFixedArgCount() : 0;
    for (int i = 0; i < (int)myArgs.size(); ++i)
    {
        // With one fixed argument and "export" at index 1, index 2 becomes written while 1 and 3
        // are read; the first argument after the fixed part cannot be marked.
        if (i < fixed)
        {
            bool r, w;
            myOp->getArgReadWrite(i, r, w);
            myArgs[i].rw = (r ? 1 : 0) | (w ? 2 : 0);
        }
        else if (i > fixed && myArgs[i - 1].type == 5 && myArgs[i - 1].hasText
                 && myArgs[i - 1].text == "export")
            myArgs[i].rw = 2;
        else
            myArgs[i].rw = 1;
    }
}

int
ZEL_OpVariadicRW::getArgRW(int index) const
{
    return index >= 0 && index < (int)myArgs.size() ? myArgs[index].rw : 0;
}
