#ifndef ZCC_Declaration_h
#define ZCC_Declaration_h

#include <UT_PtrArray.h>
#include <UT_String.h>

// One local variable or parameter of a user function.
class ZCC_Declaration
{
public:
    ZCC_Declaration(const char *name, int type, int storage, int fileId,
                    int line, int column);

    const char *getName() const { return myName.nonNullBuffer(); }
    int getType() const { return myType; }
    int getStorage() const { return myStorage; }
    int getFileId() const { return myFileId; }
    int getLine() const { return myLine; }
    int getColumn() const { return myColumn; }

private:
    UT_String myName;
    int myType;
    int myStorage;
    int myFileId, myLine, myColumn;
};

typedef UT_PtrArray<ZCC_Declaration *> ZCC_DeclarationList;

// Destroys every declaration, last first, and empties the list.
void deleteDeclarations(ZCC_DeclarationList *list);

#endif
