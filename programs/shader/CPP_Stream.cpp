/*
 * Keeps one shared stream over standard input, made on first request and never deleted here; after
 * a null replacement the next request makes a new one.
 */
#include "CPP_Stream.h"

#include "UT_IStream.h"

#include <cstring>

namespace
{
UT_IStream *theStdinStream = nullptr;
}

CPP_Stream::~CPP_Stream() = default;

bool
CPP_Stream::isStdinName(const char *name)
{
    return name && (!::strcmp(name, "stdin") || !::strcmp(name, "stdin.zel"));
}

UT_IStream *
CPP_Stream::getStdinStream()
{
    if (!theStdinStream)
        theStdinStream = new UT_IStream(stdin, UT_ISTREAM_BINARY);
    return theStdinStream;
}

void
CPP_Stream::setStdinStream(UT_IStream *is)
{
    theStdinStream = is;
}
