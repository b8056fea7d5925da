#ifndef IMG_EXRIOTASK_H
#define IMG_EXRIOTASK_H

#include <OpenEXR/IlmThreadPool.h>

#include <algorithm>
#include <cstdint>
#include <functional>

// One job of a chunk reader or writer, run on a thread of the library's pool.
class IMG_EXRioTask : public IlmThread::Task
{
public:
    IMG_EXRioTask(IlmThread::TaskGroup *group, const std::function<void()> &job)
        : IlmThread::Task(group), myJob(job)
    {
    }
    void execute() override { myJob(); }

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
