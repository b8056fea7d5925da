#ifndef GASVOXELTILES_H
#define GASVOXELTILES_H

// Voxels written tile by tile on the threaded jobs: tiles go to the jobs as
// they come free, so where a voxel's value depends on no other voxel every
// job count gives the same field.

#include "UT_Interrupt.h"
#include "UT_JobInfo.h"
#include "UT_ThreadedAlgorithm.h"
#include "UT_VoxelArrayIterator.h"

#include <atomic>

// makebody() runs once on each job and returns that job's body (with its
// own handles and scratch); the body is called with the iterator at each
// voxel of the job's tiles. Stops between tiles on an interrupt.
template <class MakeBody>
void
gasForEachVoxelOnJobs(UT_VoxelArrayF &voxels, MakeBody makebody)
{
    UT_Interrupt *boss = UTgetInterrupt();
    const int tiles = voxels.numTiles();
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    auto job = [&](const UT_JobInfo &) {
        auto body = makebody();
        UT_VoxelArrayIteratorF vit(&voxels);
        for (int t; !stop.load(std::memory_order_relaxed) &&
                    (t = next.fetch_add(1, std::memory_order_relaxed)) < tiles;)
        {
            if (boss->opInterrupt())
            {
                stop.store(true, std::memory_order_relaxed);
                break;
            }
            vit.setPartialRange(t, tiles);
            for (vit.rewind(); !vit.atEnd(); vit.advance())
                body(vit);
        }
    };
    UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
    alg->run(job, nullptr);
    UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
}

#endif
