#ifndef ZCC_ParmReader_h
#define ZCC_ParmReader_h

#include <DS_ParmReader.h>

#include <string>

class ZCC_Compiler;
class ZEL_Assemble;
class ZEL_Context;

// The parameters of a compiled shader for a dialog script: the assembler's
// declarations with the hints of the "#pragma" lines.
class ZCC_ParmReader : public DS_ParmReader
{
public:
    ZCC_ParmReader(ZCC_Compiler *compiler, ZEL_Assemble *assembler,
                   ZEL_Context *context, bool includeHidden);
    ~ZCC_ParmReader() override;

    const char *getClassName() const override { return "ZCC_ParmReader"; }
    // Loads a compiled file: its declarations and pragma lines. 0 when the
    // file cannot be loaded or opened.
    int readCode(const char *path) override;
    void clearCode() override;
    int buildParms() override;
    const char *getOpName() override;
    const char *getShaderName() override;
    const char *getOpLabel() override;
    const char *getHelp() override;
    const char *getInfo() override;
    const char *getInputLabel(int index) override;
    const char *getRenderMask() override;

    // 1 when the pragma line was taken.
    int parsePragma(const char *text);
    ZEL_Assemble *getAssembler() const { return myAssembler; }
    const std::string &getContextName() const { return myContextName; }

private:
    ZCC_Compiler *myCompiler;
    std::string myContextName;
    ZEL_Assemble *myAssembler;
    ZEL_Context *myContext;
    bool myOwnsAssembler;
    bool myIncludeHidden;
    std::string myText;
};

#endif
