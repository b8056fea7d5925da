/*
 * Checks the engine registry through its public functions, with one stub engine class that serves
 * two value types. The single test moves from empty lists through registration, refusals and
 * lookups to a full list. Each step relies on the entries left by the steps before it, so the
 * order of the calls matters.
 */
#include "UT_VoxelTileCompress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// An engine that never compresses: only its registration is under test.
template <typename T>
class NullEngine : public UT_VoxelTileCompress<T>
{
public:
    explicit NullEngine(const char *name) : UT_VoxelTileCompress<T>(name) {}

    bool writeThrough(UT_VoxelTile<T> &, int, int, int, T) const override { return false; }
    T getValue(const UT_VoxelTile<T> &, int, int, int) const override { return T(0); }
    bool tryCompress(UT_VoxelTile<T> &, float, T, T) const override { return false; }
    int64 getDataLength(const UT_VoxelTile<T> &) const override { return 0; }
    void findMinMax(const UT_VoxelTile<T> &, T &min, T &max) const override
    {
        min = max = T(0);
    }
};
} // namespace

// One test: the registry is process-wide, and the empty start must be seen
// before anything is registered.
TEST(UT_VoxelTileCompress, RegistryStartsEmptyAndLooksUpByIndexAndName)
{
    UT_RegisterVoxelCompressionMethods();
    UT_RegisterVoxelCompressionMethods();
    // The null pointer argument only selects the value type whose list is meant.
    EXPECT_EQ(UTvoxelTileGetCompressionEngines((float *)nullptr).entries(), 0u);
    EXPECT_EQ(UTvoxelTileGetCompressionEngines((long long *)nullptr).entries(), 0u);
    EXPECT_EQ(UTvoxelTileGetCompressionEngine(0, (float *)nullptr), nullptr);
    EXPECT_EQ(UTvoxelTileFindCompressionEngine("rle", (float *)nullptr), -1);

    // Static storage keeps the engines alive after the test returns, since the registry hands back
    // these very pointers.
    static NullEngine<float> rle("rle"), delta("delta"), rleAgain("rle");
    static NullEngine<long long> rle64("rle"), unnamed(nullptr);
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine(&rle), 0);
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine(&delta), 1);
    // A name already in the list is refused even for a different object.
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine(&rleAgain), -1);
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine(&rle), -1);
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine((UT_VoxelTileCompress<float> *)nullptr), -1);
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine(&unnamed), -1);
    UT_RegisterVoxelCompressionMethods();

    const UT_PtrArray<UT_VoxelTileCompress<float> *> &floats =
        UTvoxelTileGetCompressionEngines((float *)nullptr);
    ASSERT_EQ(floats.entries(), 2u);
    EXPECT_EQ(floats(0), &rle);
    EXPECT_EQ(floats(1), &delta);
    EXPECT_EQ(UTvoxelTileGetCompressionEngine(1, (float *)nullptr), &delta);
    // Index 2 is one past the end. Index -1 is also what a failed find returns, so it can be
    // passed on and yields null.
    EXPECT_EQ(UTvoxelTileGetCompressionEngine(2, (float *)nullptr), nullptr);
    EXPECT_EQ(UTvoxelTileGetCompressionEngine(-1, (float *)nullptr), nullptr);
    EXPECT_EQ(UTvoxelTileFindCompressionEngine("delta", (float *)nullptr), 1);
    EXPECT_EQ(UTvoxelTileFindCompressionEngine(nullptr, (float *)nullptr), -1);

    // The lists are per value type.
    EXPECT_EQ(UTvoxelTileFindCompressionEngine("rle", (long long *)nullptr), -1);
    EXPECT_EQ(UTvoxelTileRegisterCompressionEngine(&rle64), 0);
    EXPECT_EQ(UTvoxelTileGetCompressionEngine(0, (long long *)nullptr), &rle64);

    // Codes are signed 8-bit: at most codes 2..127.
    static std::vector<std::string> names;
    // All names are stored before an engine takes a c_str(), because growing the vector could move
    // the strings and leave earlier pointers dangling.
    static std::vector<std::unique_ptr<NullEngine<long long>>> engines;
    for (int i = 0; i < UT_VOXEL_MAX_COMPRESSION_ENGINES + 1; ++i)
        names.push_back("e" + std::to_string(i));
    int last = 0;
    for (const std::string &name : names)
    {
        engines.emplace_back(new NullEngine<long long>(name.c_str()));
        const int index = UTvoxelTileRegisterCompressionEngine(engines.back().get());
        if (index < 0)
            break;
        last = index;
    }
    // rle64 holds index 0, so e0 gets 1 and e124 gets 125, whose code is 125 + 2 = 127. The next
    // engine, e125, is refused and ends the loop.
    EXPECT_EQ(last + 2, 127);
    EXPECT_EQ((int)UTvoxelTileGetCompressionEngines((long long *)nullptr).entries(),
              UT_VOXEL_MAX_COMPRESSION_ENGINES);
}
