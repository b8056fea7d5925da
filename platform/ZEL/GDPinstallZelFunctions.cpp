/*
 * Adds each catalogue op code with a zero context mask to the context, ignoring a null context.
 */
#include "GDPinstallZelFunctions.h"

#include "ZEL_Context.h"
#include "ZEL_OpCode.h"
#include "zel_Catalogue.h"

void
GDPinstallZelFunctions(ZEL_Context *context)
{
    if (!context)
        return;
    for (const auto &op : zel_Catalogue::get().ops())
        if (op->getContextMask() == 0)
            context->addOpCode(op.get());
}
