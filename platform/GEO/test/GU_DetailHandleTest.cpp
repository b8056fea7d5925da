/*
 * Exercises handles that share one detail by reference count, and the read and write locks taken
 * through them. A detail that counts its own destruction shows when the last owning handle lets
 * go. The locking tests check that one thread may nest its locks, while a writer on another thread
 * has to wait until the readers are gone.
 */
#include "GEO_Point.h"
#include "GU_ConstDetailHandle.h"
#include "GU_Detail.h"
#include "GU_DetailHandle.h"
#include "GU_DetailHandleAutoReadLock.h"
#include "GU_DetailHandleAutoWriteLock.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// The counter belongs to the test and has to outlive the detail, since the destructor writes to
// it.
class CountedDetail : public GU_Detail
{
public:
    explicit CountedDetail(int *deaths) : myDeaths(deaths) {}
    ~CountedDetail() override { ++*myDeaths; }

private:
    int *myDeaths;
};
} // namespace

TEST(GU_DetailHandle, CopiesShareAndOwnerDeletes)
{
    int deaths = 0;
    GU_DetailHandle empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.readLock(), nullptr);
    {
        GU_DetailHandle h;
        h.allocateAndSet(new CountedDetail(&deaths), true);
        EXPECT_FALSE(h.isNull());
        GU_DetailHandle copy(h);
        GU_ConstDetailHandle ch(h);
        EXPECT_EQ(copy.peekDetail(), h.peekDetail());
        EXPECT_EQ(ch.peekDetail(), h.peekDetail());
        // The two plain handles and the const one each hold a reference.
        EXPECT_EQ(h.getRefCount(), 3);
        GU_Detail *gdp = copy.writeLock();
        gdp->insertPoint();
        copy.unlock(gdp);
        EXPECT_EQ(h.readLock()->getNumPoints(), 1);
        // Every lock needs its own unlock; the pointer from readLock was not kept, so the same
        // detail is fetched again.
        h.unlock(h.peekDetail());

        h.clear();
        EXPECT_TRUE(h.isNull());
        EXPECT_FALSE(copy.isNull());
        copy = GU_DetailHandle();
        EXPECT_EQ(deaths, 0); // the const handle still refers to it
    }
    EXPECT_EQ(deaths, 1);

    // A handle that does not own its detail leaves it alone.
    CountedDetail *kept = new CountedDetail(&deaths);
    {
        GU_DetailHandle h;
        h.allocateAndSet(kept, false);
    }
    EXPECT_EQ(deaths, 1);
    // The test still owns this detail and deletes it after the last check of the counter.
    delete kept;
}

TEST(GU_DetailHandle, PreserveRequests)
{
    GU_DetailHandle h;
    h.allocateAndSet(new GU_Detail);
    GU_DetailHandle copy = h;
    h.addPreserveRequest();
    // The count sits with the shared detail, so a request added through one handle is seen and
    // removed through the other.
    EXPECT_EQ(copy.getPreserveRequest(), 1);
    copy.removePreserveRequest();
    EXPECT_EQ(h.getPreserveRequest(), 0);
}

TEST(GU_DetailHandle, LocksNestOnOneThread)
{
    GU_DetailHandle h;
    h.allocateAndSet(new GU_Detail);
    {
        GU_DetailHandleAutoReadLock r(h);
        ASSERT_NE(r.getGdp(), nullptr);
        GU_DetailHandleAutoWriteLock w(h); // same thread: no wait
        ASSERT_NE(w.getGdp(), nullptr);
        GU_DetailHandleAutoReadLock r2(h);
        EXPECT_TRUE(h.isLocked());
    }
    EXPECT_FALSE(h.isLocked());
    // A lock outlives the handle it came from.
    GU_DetailHandle tmp;
    tmp.allocateAndSet(new GU_Detail);
    GU_DetailHandleAutoReadLock r(tmp);
    // The lock keeps the detail alive, so it can still be read after its only handle is cleared.
    tmp.clear();
    EXPECT_EQ(r->getNumPoints(), 0);
}

TEST(GU_DetailHandle, WriterWaitsForOtherReaders)
{
    GU_DetailHandle h;
    h.allocateAndSet(new GU_Detail);
    const GU_Detail *gdp = h.readLock();
    // Written by one thread and read by another, hence atomic.
    std::atomic<bool> written(false);
    std::thread writer([&] {
        GU_Detail *w = h.writeLock();
        written = true;
        h.unlock(w);
    });
    // Readers on other threads still get in meanwhile.
    std::thread reader([&] {
        const GU_Detail *r = h.readLock();
        h.unlock(r);
    });
    // This thread still holds its read lock. If a waiting writer kept new readers out, the join
    // would never return.
    reader.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    // The writer can finish only after this unlock, so joining it any earlier would hang.
    h.unlock(gdp);
    writer.join();
    EXPECT_TRUE(written);
}
