/*
 * Sets up and tears down the record of one source function, and builds the signature string by
 * which it is compared with op codes.
 */
#include "ZCC_UserFunction.h"

#include "ZCC_Types.h"

#include <string>

ZCC_UserFunction::ZCC_UserFunction(const char *nm, int s, int rt, int f,
                                   int l, int c, bool shader)
    : name(UT_String::ALWAYS_DEEP, nm), serial(s), returnType(rt),
      flags(shader ? FLAG_SHADER : 0), fileId(f), line(l), column(c)
{
    args.count = 0;
    args.names = nullptr;
    args.types = nullptr;
}

ZCC_UserFunction::~ZCC_UserFunction()
{
    deleteDeclarations(&declarations);
    args.clear(true);
    deleteStatements(&body);
}

void
ZCC_UserFunction::mangledName(const ZCC_UserFunction &f, char *buffer,
                              size_t size)
{
    if (!buffer || !size)
        return;
    std::string m = std::string(f.name.nonNullBuffer()) + "@"
                    + typeLetter(f.returnType);
    // An int function foo taking a vector and a float gives "foo@IVF"; a void return adds no
    // letter.
    for (int i = 0; i < f.args.count; ++i)
        m += typeLetter(f.args.types[i]);
    // One byte is kept for the terminator.
    const size_t n = m.size() < size - 1 ? m.size() : size - 1;
    m.copy(buffer, n);
    buffer[n] = '\0';
}
