#include "FS_Writer.h"

#include <fstream>

FS_Writer::FS_Writer(const char *path) : myStream(nullptr)
{
    if (!path || !*path)
        return;
    std::ofstream *os = new std::ofstream(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!os->is_open())
    {
        delete os;
        return;
    }
    myStream = os;
}

FS_Writer::~FS_Writer()
{
    close();
}

bool
FS_Writer::close()
{
    if (!myStream)
        return false;
    std::ofstream *os = static_cast<std::ofstream *>(myStream);
    os->flush();
    bool ok = os->good();
    os->close();
    ok = ok && !os->fail();
    delete os;
    myStream = nullptr;
    return ok;
}
