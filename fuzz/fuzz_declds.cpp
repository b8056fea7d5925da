// Declaration files through the scanner and parser, then every shader found
// through the dialog-script reader and writer and into an operator type
// library in memory. No file is written.

#include "MI_Library.h"
#include "MI_Parse.h"
#include "MI_ParmCreator.h"
#include "MI_ParmReader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" int
LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MI_Parse parse;
    if (!parse.parseText("fuzz.mi", (const char *)data, size))
        return 0;
    MI_Library library("/nonexistent-dir/fuzz.otl");
    for (unsigned i = 0; i < parse.shaders.entries(); ++i)
    {
        MI_ParmReader reader(parse.shaders(i), true, 0, 1);
        reader.parmsPerGroup = 4;
        reader.readCode("fuzz.mi");
        for (int k = 0; k < reader.getNumContexts(); ++k)
        {
            MI_ParmCreator creator(&reader);
            std::ostringstream os;
            if (creator.openOutput(os))
            {
                creator.prepareToWriteOutput();
                creator.writeOutput();
                creator.closeOutput();
            }
            const std::string ds = os.str();
            if (reader.isLibraryContext(k))
                library.addEntry(parse.shaders(i)->name.nonNullBuffer(), "l",
                                 reader.getContextName(k), ds.data(), (int64)ds.size());
        }
    }
    return 0;
}
