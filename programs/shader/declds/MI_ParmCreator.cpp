/*
 * Supplies the parts of a dialog script that are particular to declared shaders, namely the
 * comment header and the render-mask line.
 */
#include "MI_ParmCreator.h"

#include "MI_ParmReader.h"

#include <ctime>
#include <ostream>
#include <string>

MI_ParmCreator::MI_ParmCreator(MI_ParmReader *reader) : DS_Creator(reader, "declds")
{
}

MI_ParmCreator::~MI_ParmCreator() = default;

void
MI_ParmCreator::writeRenderMask(std::ostream &os)
{
    os << "    rendermask\tMI\n";
}

void
MI_ParmCreator::writeHeader(std::ostream &os, const char *creatorName, const char *sourceName)
{
    std::string source = sourceName ? sourceName : "";
    // Only the part before the first slash is kept, so "a.mi/b" is reported as "a.mi".
    const size_t slash = source.find('/');
    if (slash != std::string::npos)
        source.resize(slash);
    const time_t now = time(nullptr);
    char when[64];
    const char *text = ctime_r(&now, when);
    // The text from ctime_r ends in a newline, hence the newline in its fallback.
    os << "#\n"
       << "# Corvane Dialog Script generated automatically\n"
       << "# by " << (creatorName ? creatorName : "") << " from source file " << source << ".\n"
       << "# Generated: " << (text ? text : "\n") << "\n";
}
