// The compiler's front end over arbitrary preprocessed text: line markers,
// pragmas, the scanner, the parser with its error recovery, declarations,
// symbols and messages. No output file is written.

#include "ZCC_Compiler.h"
#include "ZCC_Session.h"
#include "ZCC_Statement.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *sink = fopen("/dev/null", "w");
    {
        ZCC_Session session(sink, nullptr);
        // the outputs of a clean end go into an operator library that cannot
        // be written, so no file is made
        session.compiler().opDefinitionFile = "/dev/null";
        session.setText(std::string((const char *)data, size));
        session.parse();
    }
    // no statement outlives the session: its names go with it
    ZCC_Statement::releaseNames();
    return 0;
}
