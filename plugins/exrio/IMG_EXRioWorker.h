#ifndef IMG_EXRIOWORKER_H
#define IMG_EXRIOWORKER_H

// One helper thread of an EXR file, running one job at a time while the
// caller goes on: the next block read ahead, the last block written
// behind.  The thread starts with the first job and stays (a thread woken
// again runs sooner than a new one) until stop() or the destructor joins
// it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class IMG_EXRioWorker
{
public:
    IMG_EXRioWorker() = default;
    ~IMG_EXRioWorker();

    IMG_EXRioWorker(const IMG_EXRioWorker &) = delete;
    IMG_EXRioWorker &operator=(const IMG_EXRioWorker &) = delete;

    // Runs job on the thread once the job before it is done; false when no
    // thread could be started (the job has not run).
    bool start(std::function<bool()> job);
    // Waits for the job started last: its answer, false when none waits.
    bool wait();
    // Whether a job was started and not waited for.
    bool busy() const { return myStarted; }
    // Waits for the job and joins the thread.
    void stop();

private:
    void loop();

    std::thread myThread;
    std::mutex myMutex;
    std::condition_variable myWake;
    std::condition_variable myDone;
    std::function<bool()> myJob; // the job to run, empty when none
    bool myRunning = false;      // a job given and not finished
    bool myAnswer = false;
    bool myStop = false;
    bool myStarted = false; // caller side: a job not yet waited for
};

#endif
