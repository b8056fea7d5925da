/*
 * Exercises a pooled allocator directly, through sized allocate and deallocate calls, and
 * indirectly, through classes that inherit UT_SmallObject and get their memory from new and
 * delete. The local allocators are built from a tracking flag, a blocks-per-page count, a size
 * limit and a thread-safety flag. Results are read from the pool list and the blocks-in-use
 * counts, which must return to zero once the blocks are released. A class's allocator is shared by
 * its objects, so each sample class is used by a single test and exact counts can be asserted.
 */
#include "UT_FixedAllocator.h"
#include "UT_SmallObject.h"
#include "UT_SmallObjectAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Keeps the pool index order, so comparing the result with a list checks the sorting as well as
// the sizes.
std::vector<unsigned>
poolSizes(const UT_SmallObjectAllocator &a)
{
    std::vector<unsigned> sizes;
    for (unsigned i = 0; i < a.getPoolCount(); ++i)
        sizes.push_back(a.getPool(i)->getRequestedSize());
    return sizes;
}
} // namespace

TEST(UT_SmallObjectAllocatorTest, OnePoolPerRequestedSizeSorted)
{
    UT_SmallObjectAllocator a(true, 8, 128, false);
    // Eight requests, unsorted, with 13 and 64 given twice, must end as six pools.
    const unsigned sizes[] = {64, 14, 13, 8, 64, 13, 1, 128};
    std::vector<void *> blocks;
    for (unsigned s : sizes)
        blocks.push_back(a.allocate(s));
    EXPECT_EQ(poolSizes(a), (std::vector<unsigned>{1, 8, 13, 14, 64, 128}));
    // 13 and 14 share a block size but not a pool.
    EXPECT_EQ(a.getPool(2)->getBlockSize(), a.getPool(3)->getBlockSize());
    // In sorted order index 2 is size 13 and index 4 is size 64, the two sizes that were requested
    // twice.
    EXPECT_EQ(a.getPool(2)->getBlocksInUse(), 2);
    EXPECT_EQ(a.getPool(4)->getBlocksInUse(), 2);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        // Requests of 9 bytes or more must sit on a 16-byte boundary, smaller ones on 8. So 13 is
        // checked against 16 and 1 against 8.
        EXPECT_EQ((uintptr_t)blocks[i] % (sizes[i] >= 9 ? 16 : 8), 0u);
        // The caller passes the size again, and it must be the one used to allocate.
        a.deallocate(blocks[i], sizes[i]);
    }
    for (unsigned i = 0; i < a.getPoolCount(); ++i)
        EXPECT_EQ(a.getPool(i)->getBlocksInUse(), 0);
    EXPECT_EQ(a.getPool(0)->isTracking(), true);
    EXPECT_EQ(a.getPool(0)->getBlocksPerPage(), 8);
}

TEST(UT_SmallObjectAllocatorTest, SizeLimitAndStrayReleases)
{
    UT_SmallObjectAllocator a(false, 16, 100, false);
    // The limit is inclusive: 100 is served by a pool, while 101 bypasses the pools and leaves no
    // entry in the list.
    void *at_limit = a.allocate(100);
    void *above = a.allocate(101);
    ASSERT_NE(at_limit, nullptr);
    ASSERT_NE(above, nullptr);
    EXPECT_EQ(poolSizes(a), std::vector<unsigned>{100});
    memset(above, 0x5a, 101);
    a.deallocate(above, 101); // back to operator delete
    a.deallocate(at_limit, 100);
    EXPECT_EQ(a.getPool(0)->getBlocksInUse(), 0);
    EXPECT_FALSE(a.isTracking());

    // Nothing to release: a null block, or a size with no pool at or above it.
    UT_SmallObjectAllocator b(true, 16, 100, false);
    void *small = b.allocate(50);
    b.deallocate(nullptr, 50);
    // Stands in for a block the allocator never gave out. The one pool here is for 50, so size 80
    // finds none, and both words must stay zero because nothing may be written into the memory.
    int64 stray[2] = {0, 0};
    b.deallocate(stray, 80);
    EXPECT_EQ(stray[0], 0);
    EXPECT_EQ(stray[1], 0);
    EXPECT_EQ(b.getPool(0)->getBlocksInUse(), 1);
    b.deallocate(small, 50);
    // The ignored release must not have created a pool for size 80 either.
    EXPECT_EQ(poolSizes(b), std::vector<unsigned>{50});
    EXPECT_EQ(b.getPool(0)->getBlocksInUse(), 0);
}

TEST(UT_SmallObjectAllocatorTest, ThreadSafeStress)
{
    UT_SmallObjectAllocator a(true, 32, 128, true);
    ASSERT_TRUE(a.isThreadSafe());
    // 200 is above the limit of 128, so pooled and unpooled blocks are mixed, and the final pool
    // list holds just the five smaller sizes.
    const unsigned sizes[] = {8, 24, 40, 100, 128, 200};
    const int nthreads = 4;
    std::atomic<int> bad(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < nthreads; ++t)
    {
        threads.emplace_back([&, t] {
            // A fixed seed for each thread repeats its choices from run to run, although the
            // interleaving still varies.
            std::mt19937 rng(77 + t);
            std::vector<std::pair<unsigned char *, unsigned>> live;
            for (int step = 0; step < 6000; ++step)
            {
                // An empty list forces an allocation and 64 live blocks force a release. The
                // release branch therefore has at least one entry, which the modulo below needs.
                if (live.size() < 64 && (live.empty() || rng() % 2))
                {
                    unsigned size = sizes[rng() % 6];
                    unsigned char *b = static_cast<unsigned char *>(a.allocate(size));
                    // Fills the block with the thread's own tag, 1 to 4. If two threads were
                    // handed the same memory, one would later find the other's tag.
                    memset(b, t + 1, size);
                    live.emplace_back(b, size);
                }
                else
                {
                    size_t i = rng() % live.size();
                    for (unsigned k = 0; k < live[i].second; ++k)
                        if (live[i].first[k] != t + 1)
                        {
                            ++bad;
                            break;
                        }
                    a.deallocate(live[i].first, live[i].second);
                    // Removes entry i by moving the last one over it, since order does not matter
                    // here.
                    live[i] = live.back();
                    live.pop_back();
                }
            }
            // Without releasing the leftovers the in-use counts checked after the join could not
            // be zero.
            for (auto &e : live)
                a.deallocate(e.first, e.second);
        });
    }
    for (std::thread &th : threads)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(poolSizes(a), (std::vector<unsigned>{8, 24, 40, 100, 128}));
    for (unsigned i = 0; i < a.getPoolCount(); ++i)
        EXPECT_EQ(a.getPool(i)->getBlocksInUse(), 0);
}

namespace
{
// Takes the default template arguments; the test below pins what they amount to.
struct Node : public UT_SmallObject<Node>
{
    Node *myNext = nullptr;
    int64 myValue = 0;
};

struct Wide : public UT_SmallObject<Wide, true, 64, false>
{
    long double myValue = 0; // wants 16-byte alignment
    // Where long double takes 16 bytes, the pad raises the size to at least 32, as sizes round up
    // to the alignment.
    char myPad[8] = {};
};

struct Base : public UT_SmallObject<Base, true, 16, true, 64>
{
    // Must stay virtual: the objects are deleted through Base pointers, and the pool is found from
    // the size of the complete object.
    virtual ~Base() {}
    int myA = 1;
};

struct Big : public Base
{
    char myBytes[200] = {};
};

// Larger than Base yet under the limit of 64, so it needs a second pool.
struct Middle : public Base
{
    char myBytes[24] = {};
};

struct Racer : public UT_SmallObject<Racer>
{
    int myValue = 0;
};
} // namespace

TEST(UT_SmallObjectTest, ClassesUseTheirOwnAllocator)
{
    UT_SmallObjectAllocator *na = Node::UT_MySmallObjectAllocator::getAllocator();
    ASSERT_NE(na, nullptr);
    EXPECT_TRUE(na->isThreadSafe());
    EXPECT_TRUE(na->isTracking());
    EXPECT_EQ(na->getBlocksPerPage(), 1024);
    EXPECT_EQ(na->getSizeLimit(), 128u);

    std::vector<Node *> nodes;
    // At 1024 blocks per page, 3000 live nodes need at least three pages, so growth is covered
    // too.
    for (int i = 0; i < 3000; ++i)
    {
        Node *n = new Node;
        n->myValue = i;
        nodes.push_back(n);
    }
    ASSERT_EQ(na->getPoolCount(), 1u);
    EXPECT_EQ(na->getPool(0)->getRequestedSize(), sizeof(Node));
    EXPECT_EQ(na->getPool(0)->getBlocksInUse(), 3000);
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(nodes[i]->myValue, i);
    for (Node *n : nodes)
        delete n;
    EXPECT_EQ(na->getPool(0)->getBlocksInUse(), 0);

    UT_SmallObjectAllocator *wa = Wide::UT_MySmallObjectAllocator::getAllocator();
    EXPECT_NE(wa, na);
    EXPECT_FALSE(wa->isThreadSafe());
    std::vector<Wide *> wides;
    for (int i = 0; i < 100; ++i)
    {
        wides.push_back(new Wide);
        EXPECT_EQ((uintptr_t)wides.back() % alignof(Wide), 0u);
    }
    for (Wide *w : wides)
        delete w;

    // Construction in place bypasses the allocator.
    alignas(Node) unsigned char buf[sizeof(Node)];
    Node *placed = new (buf) Node;
    EXPECT_EQ((void *)placed, (void *)buf);
    // The node lives in a stack buffer, so it is destroyed explicitly and never passed to delete.
    placed->~Node();
}

TEST(UT_SmallObjectTest, SubclassesAreServedBySize)
{
    UT_SmallObjectAllocator *ba = Base::UT_MySmallObjectAllocator::getAllocator();
    Base *objects[] = {new Base, new Middle, new Big, new Middle};
    // Big is above the limit of 64 bytes: no pool for it.
    EXPECT_EQ(poolSizes(*ba), (std::vector<unsigned>{sizeof(Base), sizeof(Middle)}));
    EXPECT_EQ(ba->getPool(1)->getBlocksInUse(), 2);
    for (Base *b : objects)
        delete b; // virtual destructor: released with the object's own size
    EXPECT_EQ(ba->getPool(0)->getBlocksInUse(), 0);
    EXPECT_EQ(ba->getPool(1)->getBlocksInUse(), 0);
}

TEST(UT_SmallObjectTest, FirstUseFromManyThreadsMakesOneAllocator)
{
    const int nthreads = 6;
    std::atomic<int> ready(0);
    std::vector<UT_SmallObjectAllocator *> seen(nthreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < nthreads; ++t)
    {
        threads.emplace_back([&, t] {
            ++ready;
            // Spins until all six threads have arrived, so that their first allocations, and with
            // them the creation of the allocator, are likely to collide.
            while (ready.load() < nthreads)
            {
            }
            std::vector<Racer *> mine;
            for (int i = 0; i < 500; ++i)
                mine.push_back(new Racer);
            // Each thread writes its own slot, so the vector needs no lock.
            seen[t] = Racer::UT_MySmallObjectAllocator::getAllocator();
            for (Racer *r : mine)
                delete r;
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (int t = 1; t < nthreads; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    ASSERT_EQ(seen[0]->getPoolCount(), 1u);
    EXPECT_EQ(seen[0]->getPool(0)->getBlocksInUse(), 0);
}
