/*
 * Holds one simulation state that is either in memory or in a temporary file. saveToDisk writes
 * the state and clears it from memory, and loadFromDisk brings it back. The files are listed in
 * one process-wide sorted list, so that each is removed with its entry or, failing that, by an
 * exit callback.
 */
#include "SIM_CacheEntry.h"

#include "FS_Reader.h"
#include "FS_Writer.h"
#include "SIM_Engine.h"
#include "UT_Exit.h"
#include "UT_IStream.h"
#include "UT_OStream.h"
#include "UT_Process.h"
#include "UT_StringArray.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <unistd.h>

// Shared by the entries of all engines; created with the first file and freed by the exit
// callback.
UT_StringArray *SIM_CacheEntry::theCacheFiles = nullptr;

SIM_CacheEntry::SIM_CacheEntry(const SIM_Engine *engine, const SIM_Time &t)
    : myState(engine), myCacheFile(UT_String::ALWAYS_DEEP, ""), myTime(t), myIsInMemory(true)
{
}

SIM_CacheEntry::SIM_CacheEntry(const SIM_Engine *engine, const SIM_Time &t,
                               const SIM_SimulationState &src)
    : SIM_CacheEntry(engine, t)
{
    myState = src;
}

SIM_CacheEntry::~SIM_CacheEntry()
{
    if (myCacheFile.isstring())
        removeCacheFile(myCacheFile.buffer());
}

bool
SIM_CacheEntry::saveToDisk(std::string *error)
{
    if (!myIsInMemory)
        return true;
    // A file from an earlier spill is kept after reading back, so a later spill only clears the
    // memory.
    if (!myCacheFile.isstring())
    {
        // The name comes with a new empty file of our own (mode 0600,
        // created exclusively); listed at once so that exit removes it.
        UT_String name;
        if (!UTcreateTempFileName(name))
        {
            if (error)
                *error = std::string(UTgetTmpDir()) + " (" + std::strerror(errno) + ")";
            return false;
        }
        addCacheFile(name.buffer());
        bool ok = false;
        {
            // A new scratch file: written in place, every write checked;
            // only this process reads it.
            FS_Writer writer(name.buffer(), false);
            std::ostream *os = writer.getStream();
            if (os && !os->fail())
                ok = myState.saveScratch(*os);
            // The close comes first in the expression so that it runs even after a failed write,
            // and its own failure counts too.
            ok = writer.close() && ok;
            if (!ok && error)
                *error = std::string(name.buffer()) + " (" +
                         std::strerror(writer.getErrno() ? writer.getErrno() : EIO) + ")";
        }
        if (!ok)
        {
            // The state stays in memory; a partial file is not kept.
            removeCacheFile(name.buffer());
            return false;
        }
        // The name is stored only after a complete write, so loadFromDisk and the destructor never
        // meet a partial file.
        myCacheFile.harden(name.buffer());
    }
    myState.clear(false);
    myIsInMemory = false;
    return true;
}

bool
SIM_CacheEntry::loadFromDisk()
{
    if (myIsInMemory)
        return true;
    bool ok = false;
    bool opened = false;
    {
        FS_Reader reader(myCacheFile.buffer());
        UT_IStream *is = reader.getStream();
        if (is && is->isGood())
        {
            opened = true;
            // A bad file is reported by the load itself, with its name.
            is->setLabel(myCacheFile.buffer());
            ok = myState.load(*is, -1, false);
        }
    }
    if (!ok)
    {
        // Only a file that could not be opened is reported here, which avoids a second message for
        // one that failed to load.
        if (!opened)
            myState.getEngine().addError(nullptr, nullptr, 8, myCacheFile.buffer(),
                                         UT_ERROR_ERROR);
        // A partly read state is emptied, and the entry still counts as spilled.
        myState.clear(true);
        return false;
    }
    myIsInMemory = true;
    return true;
}

void
SIM_CacheEntry::addCacheFile(const char *filename)
{
    if (!filename)
        return;
    if (!theCacheFiles)
    {
        theCacheFiles = new UT_StringArray();
        // Registered once, together with the creation of the list.
        UT_Exit::addExitCallback(deleteCacheFiles, theCacheFiles);
    }
    theCacheFiles->sortedInsert(filename, true, true);
}

void
SIM_CacheEntry::removeCacheFile(const char *filename)
{
    if (!theCacheFiles || !filename)
        return;
    // The search flags must match those of the insertion, since both rely on the same sort order.
    // A name that is not listed is not unlinked.
    int pos = theCacheFiles->sortedFind(filename, true, true);
    if (pos < 0)
        return;
    ::unlink(filename);
    theCacheFiles->remove(pos);
}

void
SIM_CacheEntry::deleteCacheFiles(void *data)
{
    UT_StringArray *list = static_cast<UT_StringArray *>(data);
    if (!list)
        return;
    for (int i = (int)list->entries() - 1; i >= 0; --i)
        ::unlink((*list)(i).buffer());
    // The shared pointer is nulled before the list is freed, so entries destroyed later during
    // exit find no list and do nothing.
    if (list == theCacheFiles)
        theCacheFiles = nullptr;
    delete list;
}

int
SIM_CacheEntry::getNumCacheFiles()
{
    return theCacheFiles ? (int)theCacheFiles->entries() : 0;
}
