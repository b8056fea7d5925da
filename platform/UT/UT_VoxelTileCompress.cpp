/*
 * Keeps one list of compression engines per value type and looks them up by index or name. The
 * public overloads only pick the type and forward to the shared templates. Entries are appended
 * and not removed here, which keeps an index valid for the tiles whose codes are derived from it.
 */
#include "UT_VoxelTileCompress.h"

#include <cstring>

namespace
{
template <typename T>
UT_PtrArray<UT_VoxelTileCompress<T> *> &
engineList()
{
    // Built on first use, so an engine can register during static initialisation of another source
    // file without depending on the order in which files are initialised.
    static UT_PtrArray<UT_VoxelTileCompress<T> *> theList;
    return theList;
}

template <typename T>
int
findEngine(const char *name)
{
    if (!name)
        return -1;
    const UT_PtrArray<UT_VoxelTileCompress<T> *> &list = engineList<T>();
    // Names are compared by content and case, so two engines with equal text in different strings
    // count as duplicates.
    for (unsigned i = 0; i < list.entries(); ++i)
        if (std::strcmp(list(i)->getName(), name) == 0)
            return (int)i;
    return -1;
}

template <typename T>
int
registerEngine(UT_VoxelTileCompress<T> *engine)
{
    if (!engine || !engine->getName())
        return -1;
    UT_PtrArray<UT_VoxelTileCompress<T> *> &list = engineList<T>();
    // With 126 entries the last index is 125 and its tile code 127, the largest an int8 holds; one
    // more would not fit.
    if ((int)list.entries() >= UT_VOXEL_MAX_COMPRESSION_ENGINES ||
        findEngine<T>(engine->getName()) >= 0)
        return -1;
    return (int)list.append(engine);
}

template <typename T>
UT_VoxelTileCompress<T> *
engineAt(int index)
{
    const UT_PtrArray<UT_VoxelTileCompress<T> *> &list = engineList<T>();
    if (index < 0 || (unsigned)index >= list.entries())
        return nullptr;
    return list(index);
}
} // namespace

void
UT_RegisterVoxelCompressionMethods()
{
    // No engines are built into this library.
}

const UT_PtrArray<UT_VoxelTileCompress<float> *> &
UTvoxelTileGetCompressionEngines(float *)
{
    return engineList<float>();
}

const UT_PtrArray<UT_VoxelTileCompress<long long> *> &
UTvoxelTileGetCompressionEngines(long long *)
{
    return engineList<long long>();
}

int
UTvoxelTileRegisterCompressionEngine(UT_VoxelTileCompress<float> *engine)
{
    return registerEngine(engine);
}

int
UTvoxelTileRegisterCompressionEngine(UT_VoxelTileCompress<long long> *engine)
{
    return registerEngine(engine);
}

UT_VoxelTileCompress<float> *
UTvoxelTileGetCompressionEngine(int index, float *)
{
    return engineAt<float>(index);
}

UT_VoxelTileCompress<long long> *
UTvoxelTileGetCompressionEngine(int index, long long *)
{
    return engineAt<long long>(index);
}

int
UTvoxelTileFindCompressionEngine(const char *name, float *)
{
    return findEngine<float>(name);
}

int
UTvoxelTileFindCompressionEngine(const char *name, long long *)
{
    return findEngine<long long>(name);
}
