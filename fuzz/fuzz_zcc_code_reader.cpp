// The compiled-code reader of zcc's -v path: a compiled file loaded by
// ZEL_Context::loadSymbolTable through ZCC_ParmReader::readCode, its
// "#pragma" lines taken, and the dialog script made from it in memory.

#include "ZCC_Compiler.h"
#include "ZCC_ParmCreator.h"
#include "ZCC_ParmReader.h"
#include "ZCC_Session.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *sink = fopen("/dev/null", "w");
    static const std::string path = "/tmp/fuzz_zcc_code_reader." + std::to_string(getpid())
                                    + ".zel";
    FILE *fp = fopen(path.c_str(), "wb");
    if (!fp)
        return 0;
    fwrite(data, 1, size, fp);
    fclose(fp);
    {
        ZCC_Session session(sink, nullptr);
        ZCC_Compiler &compiler = session.compiler();
        ZCC_ParmReader reader(&compiler, nullptr, compiler.getContext(), false);
        if (reader.readCode(path.c_str()))
        {
            ZCC_ParmCreator creator(&reader, ZCC_Compiler::getCurrentContextType(), true,
                                    nullptr);
            std::ostringstream os;
            if (creator.openOutput(os, "fuzzed"))
            {
                creator.prepareToWriteOutput();
                creator.writeOutput();
                creator.closeOutput();
            }
        }
    }
    unlink(path.c_str());
    return 0;
}
