#ifndef UT_THREADEDALGORITHM_H
#define UT_THREADEDALGORITHM_H

#include "UT_BindFirst1.h"
#include "UT_JobInfo.h"
#include "UT_MemFunHandler2.h"

#include <tuple>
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
// UT_INVOKE_PARTIAL (below) writes such an adapter for a job body.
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

    // Calls body with the elements of args (a std::tuple, or one bare
    // argument) and returns 0: the work of every job adapter.
    template <typename Body, typename... A>
    static int invokePartial(Body &&body, const std::tuple<A...> &args)
    {
        std::apply(body, args);
        return 0;
    }
    template <typename Body, typename A>
    static int invokePartial(Body &&body, const A &arg)
    {
        body(arg);
        return 0;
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

// Inside a class, defines the job adapter
//     int NAME##InvokePartial(const PACK &args, const UT_JobInfo &info)
// that runInvokePartial and UT_MemFunHandler2 call: it calls the job body
// NAME##Partial with the elements of args followed by info and returns 0.
// PACK is a std::tuple of the body's leading arguments, or one bare argument.
#define UT_INVOKE_PARTIAL(NAME, ...) UT_INVOKE_PARTIAL_QUAL(NAME, , __VA_ARGS__)
// The same adapter as a const member, for a const job body.
#define UT_INVOKE_PARTIAL_CONST(NAME, ...) UT_INVOKE_PARTIAL_QUAL(NAME, const, __VA_ARGS__)
#define UT_INVOKE_PARTIAL_QUAL(NAME, QUAL, ...)                                                  \
    int NAME##InvokePartial(std::add_const_t<__VA_ARGS__> &args, const UT_JobInfo &info) QUAL      \
    {                                                                                            \
        return UT_ThreadedAlgorithm::invokePartial(                                              \
            [&](auto &&...a) { this->NAME##Partial(a..., info); }, args);                        \
    }

#endif
