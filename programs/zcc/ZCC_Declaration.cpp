/*
 * Gives each declaration its own deep copy of the name, so the caller's buffer need not outlive
 * it, and frees whole lists of them.
 */
#include "ZCC_Declaration.h"

ZCC_Declaration::ZCC_Declaration(const char *name, int type, int storage,
                                 int fileId, int line, int column)
    : myName(UT_String::ALWAYS_DEEP, name), myType(type), myStorage(storage),
      myFileId(fileId), myLine(line), myColumn(column)
{
}

void
deleteDeclarations(ZCC_DeclarationList *list)
{
    if (!list)
        return;
    for (int i = (int)list->entries() - 1; i >= 0; --i)
        delete (*list)(i);
    list->resize(0);
}
