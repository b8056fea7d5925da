/*
 * Supplies the 32-bit draws of a random stream from a member generator, and ties that generator's
 * state to the copying, saving and loading of the data.
 */
#include "SIM_RandomTwister.h"

#include "UT_IStream.h"

#include <ostream>

SIM_RandomTwister::SIM_RandomTwister(const SIM_DataFactory *factory)
    : SIM_Random(factory), myTwister(5489u)
{
}

SIM_RandomTwister::~SIM_RandomTwister() {}

void
SIM_RandomTwister::initializeSubclass()
{
    SIM_Random::initializeSubclass();
    // Initializing again restarts the stream from the constructor's seed, so the draws repeat.
    myTwister.setSeed(5489u);
}

void
SIM_RandomTwister::makeEqualSubclass(const SIM_Data *source)
{
    SIM_Random::makeEqualSubclass(source);
    const SIM_RandomTwister *src = static_cast<const SIM_RandomTwister *>(
        castConstPointerToType(source, "SIM_RandomTwister"));
    // A source of another type leaves this stream's state alone.
    if (src)
        myTwister = src->myTwister;
}

void
SIM_RandomTwister::saveSubclass(std::ostream &os) const
{
    SIM_Random::saveSubclass(os);
    myTwister.save(os, true);
}

bool
SIM_RandomTwister::loadSubclass(UT_IStream &is)
{
    // The base part is read first, in the order saveSubclass wrote it.
    if (!SIM_Random::loadSubclass(is))
        return false;
    return myTwister.load(is);
}

void
SIM_RandomTwister::setSeedSubclass(uint32 seed)
{
    myTwister.setSeed(seed);
}

uint32
SIM_RandomTwister::urandomSubclass()
{
    return myTwister.urandom();
}

SIM_IMPLEMENT_DATATYPE(SIM_RandomTwister, SIM_Random, "Random Stream",
                       SIM_Data::getEmptyDopDescription())
