#ifndef ZEL_OpCode_h
#define ZEL_OpCode_h

#include <SYS_Types.h>
#include <string>

// One instruction of the runtime: its full name (base name, "@", one type
// letter per argument), its argument count (negative for a variadic op
// whose fixed count is the complement), a flag word and the read/write
// mode of each fixed argument.
class ZEL_OpCode
{
public:
    // rw holds one letter per fixed argument: 'r' read, 'w' written,
    // 'b' read and written.
    ZEL_OpCode(const char *name, const char *rw, bool variadic, uint32 flags,
               uint32 contextMask);

    const char *getName() const { return myName.c_str(); }
    int getArgCount() const { return myVariadic ? ~myFixed : myFixed; }
    int getFixedArgCount() const { return myFixed; }
    bool isVariadic() const { return myVariadic; }
    uint32 getFlags() const { return myFlags; }
    // Contexts (by type bit) that hold the op; 0 for one an installer adds.
    uint32 getContextMask() const { return myContextMask; }

    // Arguments past the fixed ones are read only.
    void getArgReadWrite(int arg, bool &read, bool &write) const;

private:
    std::string myName;
    std::string myModes;
    int myFixed;
    bool myVariadic;
    uint32 myFlags;
    uint32 myContextMask;
};

#endif
