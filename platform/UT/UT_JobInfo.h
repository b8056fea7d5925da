#ifndef UT_JOBINFO_H
#define UT_JOBINFO_H

#include "SYS_Types.h"

class UT_Lock;

// What one job of a threaded run knows about itself: its number, the number
// of jobs in the run and the lock the jobs of the run share (null when the
// caller gave none and the job was not run by UT_ThreadedAlgorithm).
class UT_JobInfo
{
public:
    UT_JobInfo(int job, int numjobs, UT_Lock *lock)
        : myJob(job), myNumJobs(numjobs), myLock(lock)
    {
    }

    int job() const { return myJob; }
    int numJobs() const { return myNumJobs; }
    UT_Lock *getLock() const { return myLock; }

    // Take and release the shared lock (lockLW); nothing without a lock.
    void lock() const;
    void unlock() const;

    // This job's contiguous share [start, end) of units items. The shares of
    // jobs 0 .. numJobs-1 are in job order, differ in size by at most one
    // and together cover every item once. A job numbered outside the run,
    // or a run of no jobs, gets the empty range [units, units).
    void divideWork(int units, int &start, int &end) const
    {
        int64 s, e;
        divide(units, s, e);
        start = (int)s;
        end = (int)e;
    }
    void divideWork(int64 units, int64 &start, int64 &end) const
    {
        divide(units, start, end);
    }

private:
    void divide(int64 units, int64 &start, int64 &end) const
    {
        if (units < 0)
            units = 0;
        if (myJob < 0 || myJob >= myNumJobs)
        {
            start = end = units;
            return;
        }
        // units * job stays exact: job counts are small.
        start = units / myNumJobs * myJob + units % myNumJobs * myJob / myNumJobs;
        const int64 next = myJob + 1;
        end = units / myNumJobs * next + units % myNumJobs * next / myNumJobs;
    }

    int myJob;
    int myNumJobs;
    UT_Lock *myLock;
};

#endif
