#ifndef ZEL_OpVariadicRW_h
#define ZEL_OpVariadicRW_h

#include <string>
#include <vector>

class ZEL_OpCode;

// Read/write modes of the arguments of one call of a variadic op code:
// the fixed arguments keep the op's modes, the others are read. A call of
// an op whose fixed part ends in a string names a value read or written by
// name: "export" marks the argument after such a string as written.
class ZEL_OpVariadicRW
{
public:
    ZEL_OpVariadicRW();

    void setOpCode(const ZEL_OpCode *op);
    bool isVariadic() const;
    void setArgCount(int count);
    // type: the runtime type (1-8, 0 unknown); text: a string argument's
    // value, or null.
    void setArg(int index, int type, const char *text);
    void computeRW();
    // 3 read and written, 2 written, 1 read, 0 neither (out of range).
    int getArgRW(int index) const;

private:
    struct Arg
    {
        int type = 0;
        bool hasText = false;
        std::string text;
        int rw = 0;
    };
    const ZEL_OpCode *myOp;
    std::vector<Arg> myArgs;
};

#endif
