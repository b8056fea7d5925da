#ifndef IMG_EXRIOTASK_H
#define IMG_EXRIOTASK_H

#include <OpenEXR/IlmThreadPool.h>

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

private:
    std::function<void()> myJob;
};

#endif
