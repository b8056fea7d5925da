#ifndef MI_ParmReader_h
#define MI_ParmReader_h

#include <DS_ParmReader.h>
#include <UT_IntArray.h>
#include <UT_String.h>

class MI_Shader;

// The dialog-script parameters and operator texts of one declared shader,
// and the shader types (operator contexts) it applies to.
class MI_ParmReader : public DS_ParmReader
{
public:
    MI_ParmReader(MI_Shader *shader, bool splitPages, int unused, int perTypeDirs);
    ~MI_ParmReader() override;

    // Fills the reader from the shader; answers 1.
    int readCode(const char *sourceFile) override;
    // Per-type clean-up: nothing to do.
    void clearCode() override;
    const char *getSourcePath() override { return opPath.nonNullBuffer(); }
    const char *getOpName() override { return opName.nonNullBuffer(); }
    const char *getShaderName() override { return opName.nonNullBuffer(); }
    const char *getOpLabel() override { return opLabel.nonNullBuffer(); }
    const char *getHelp() override;
    const char *getInfo() override { return ""; }
    const char *getInputLabel(int) override { return ""; }
    const char *getRenderMask() override { return ""; }

    int getNumContexts() const { return (int)contexts.entries(); }
    // The shader-type name of context k ("" for no type).
    const char *getContextName(int k) const;
    // Whether an operator type library takes context k.
    bool isLibraryContext(int k) const;

    // The colour parameters' size when their defaults do not give one
    // (3 "color", or 4 "color4").
    static void setDefaultColorSize(int size);
    static int getDefaultColorSize();

private:
    MI_Shader *shader;
    UT_String opName, opLabel, opPath, helpText;
    UT_IntArray contexts;
    int perTypeDirs;
};

#endif
