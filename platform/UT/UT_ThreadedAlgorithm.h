#ifndef UT_THREADEDALGORITHM_H
#define UT_THREADEDALGORITHM_H

#include "UT_BindFirst1.h"
#include "UT_JobInfo.h"
#include "UT_MemFunHandler2.h"

#include <type_traits>
#include <utility>

class UT_Lock;

// Runs a job functor once per job, in parallel, and waits for all of them.
//
// The number of jobs of a run is a process-wide setting (setMaxJobs); every
// run makes exactly that many jobs, numbered 0 .. n-1, whatever the machine
// or the scheduling, so a job body whose work depends only on its UT_JobInfo
// gives the same result on every run. A run of one job calls the functor on
// the calling thread.
//
// A job functor is any callable taking a const UT_JobInfo & (its result is
// ignored); it may be called from several threads at once. The usual form
// binds a member adapter to its argument tuple:
//
//     int fooInvokePartial(const std::tuple<A, B> &args, const UT_JobInfo &info);
//
//     UT_ThreadedAlgorithm *alg = UT_ThreadedAlgorithm::lockThreadedAlgorithm();
//     UT_MemFunHandler2 handler(this, &Foo::fooInvokePartial);
//     UT_BindFirst1 job(handler, std::tuple<A, B>(a, b));
//     alg->run(job, nullptr);
//     UT_ThreadedAlgorithm::releaseThreadedAlgorithm(alg);
//
// or, in one call, runInvokePartial(this, &Foo::fooInvokePartial, args).
class UT_ThreadedAlgorithm
{
public:
    // A runner for one or more runs; give it back with
    // releaseThreadedAlgorithm. Never null.
    static UT_ThreadedAlgorithm *lockThreadedAlgorithm();
    static void releaseThreadedAlgorithm(UT_ThreadedAlgorithm *alg);

    // Calls functor once per job and returns when every job has returned.
    // The jobs share lock; when it is null they share a lock of this run.
    // functor may also be a pointer to a functor object.
    template <typename F>
    void run(F &&functor, UT_Lock *lock = nullptr)
    {
        typedef std::remove_reference_t<F> Fn;
        if constexpr (std::is_pointer<Fn>::value && std::is_class<std::remove_pointer_t<Fn>>::value)
            runJobs(&callJob<std::remove_pointer_t<Fn>>, toData(functor), lock);
        else
            runJobs(&callJob<Fn>, toData(&functor), lock);
    }

    // Takes a runner, runs (object->*method)(args, info) once per job and
    // gives the runner back.
    template <typename T, typename M, typename Pack>
    static void runInvokePartial(T *object, M method, const Pack &args)
    {
        UT_ThreadedAlgorithm *alg = lockThreadedAlgorithm();
        alg->run(UT_BindFirst1(UT_MemFunHandler2(object, method), args), nullptr);
        releaseThreadedAlgorithm(alg);
    }

    // The job count of every later run: n > 0 pins it to n; n <= 0 restores
    // the default, the number of hardware threads available to the process.
    static void setMaxJobs(int n);
    // The number of jobs the next run makes (at least 1).
    static int getMaxJobs();

private:
    UT_ThreadedAlgorithm() {}
    ~UT_ThreadedAlgorithm() {}
    UT_ThreadedAlgorithm(const UT_ThreadedAlgorithm &) = delete;
    UT_ThreadedAlgorithm &operator=(const UT_ThreadedAlgorithm &) = delete;

    typedef void (*JobFunc)(void *functor, const UT_JobInfo &info);

    template <typename Fn>
    static void *toData(Fn *functor)
    {
        return const_cast<void *>(static_cast<const void *>(functor));
    }
    template <typename Fn>
    static void callJob(void *functor, const UT_JobInfo &info)
    {
        (*static_cast<Fn *>(functor))(info);
    }

    void runJobs(JobFunc func, void *functor, UT_Lock *lock);

    UT_ThreadedAlgorithm *myNextFree = nullptr;
};

#endif
