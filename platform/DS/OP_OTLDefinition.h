#ifndef OP_OTLDefinition_h
#define OP_OTLDefinition_h

#include <UT_String.h>

// One operator type of an operator type library: its table (family), name,
// label, icon, input counts, extra information and the path of its index
// file ("oplib:/<section>?<section>" when the library holds it) and, for
// shader operators, the shader type.
class OP_OTLDefinition
{
public:
    OP_OTLDefinition();

    const char *getName() const { return myName.nonNullBuffer(); }
    void setName(const char *v) { myName = v; }
    const char *getLabel() const { return myLabel.nonNullBuffer(); }
    void setLabel(const char *v) { myLabel = v; }
    const char *getIcon() const { return myIcon.nonNullBuffer(); }
    void setIcon(const char *v) { myIcon = v; }
    int getMinInputs() const { return myMinInputs; }
    void setMinInputs(int v) { myMinInputs = v; }
    int getMaxInputs() const { return myMaxInputs; }
    void setMaxInputs(int v) { myMaxInputs = v; }
    const char *getExtraInfo() const { return myExtraInfo.nonNullBuffer(); }
    void setExtraInfo(const char *v) { myExtraInfo = v; }
    const char *getOpTableName() const { return myTable.nonNullBuffer(); }
    void setOpTableName(const char *v) { myTable = v; }
    const char *getPath() const { return myPath.nonNullBuffer(); }
    void setPath(const char *v) { myPath = v; }
    // The shader type of a shader operator ("surface", ...); empty otherwise.
    const char *getShaderType() const { return myShaderType.nonNullBuffer(); }
    void setShaderType(const char *v) { myShaderType = v; }

private:
    UT_String myName, myLabel, myIcon, myExtraInfo, myTable, myPath, myShaderType;
    int myMinInputs;
    int myMaxInputs;
};

#endif
