#ifndef SIM_STOPSINK_H
#define SIM_STOPSINK_H

// Internal: the end of a compressing output chain.  Writes to a stream
// until the first failed write and then drops everything, always taking
// the whole piece: the compressor never waits for a write that cannot
// succeed (its close would otherwise retry a full buffer for ever).  The
// caller reads failed() to know whether all of it arrived.

#include <boost/iostreams/categories.hpp>

#include <ostream>

class sim_StopSink
{
public:
    typedef char char_type;
    typedef boost::iostreams::sink_tag category;

    sim_StopSink(std::ostream &os, bool &failed) : myStream(&os), myFailed(&failed) {}

    std::streamsize write(const char *s, std::streamsize n)
    {
        if (!*myFailed && !myStream->write(s, n))
            *myFailed = true;
        return n;
    }

private:
    std::ostream *myStream;
    bool *myFailed;
};

#endif
