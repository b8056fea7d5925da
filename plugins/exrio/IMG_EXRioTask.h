#ifndef IMG_EXRIOTASK_H
#define IMG_EXRIOTASK_H

#include <OpenEXR/IlmThreadPool.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// One job of a chunk reader or writer, run on a thread of the library's pool.
class IMG_EXRioTask : public IlmThread::Task
{
public:
    IMG_EXRioTask(IlmThread::TaskGroup *group, const std::function<void()> &job)
        : IlmThread::Task(group), myJob(job)
    {
    }
    void execute() override { myJob(); }

    // Runs work on the pool. When it ends, ok takes its answer and pending
    // falls (and count, when given), under lock, and done is told. The
    // caller raises pending (and count) under the same lock before.
    static void start(IlmThread::TaskGroup *group, std::mutex &lock, std::condition_variable &done,
                      bool &ok, bool &pending, int *count, const std::function<bool()> &work)
    {
        IlmThread::ThreadPool::addGlobalTask(
            new IMG_EXRioTask(group, [&lock, &done, &ok, &pending, count, work] {
                // What the caller set before raising pending is seen here.
                {
                    std::lock_guard<std::mutex> seen(lock);
                }
                const bool answer = work();
                std::lock_guard<std::mutex> held(lock);
                ok = answer;
                pending = false;
                if (count)
                    --*count;
                done.notify_all();
            }));
    }

    // The chunks a reader decodes ahead or a writer holds: 32 rows a thread
    // of the pool, at least two chunks a thread and at most 256; one when
    // the pool is not used.
    static int64_t slotsFor(int threads, int64_t rowsPerChunk)
    {
        if (threads <= 1)
            return 1;
        return std::min<int64_t>(256, std::max<int64_t>(2 * threads, threads * 32 / rowsPerChunk));
    }

private:
    std::function<void()> myJob;
};

#endif
