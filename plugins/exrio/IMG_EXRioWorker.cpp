/*
 * Runs jobs one after another on a single thread that sleeps between them. start() hands over a
 * job and wakes loop(), which runs it unlocked, stores the answer and wakes wait(). The calls are
 * meant for one caller thread, since myStarted is read and written without the lock.
 */
#include "IMG_EXRioWorker.h"

#include <utility>

IMG_EXRioWorker::~IMG_EXRioWorker()
{
    stop();
}

bool
IMG_EXRioWorker::start(std::function<bool()> job)
{
    // An answer not yet collected is dropped here.
    wait();
    if (!myThread.joinable())
    {
        try
        {
            // No thread runs at this point, so the flag needs no lock.
            myStop = false;
            myThread = std::thread([this] { loop(); });
        }
        catch (...)
        {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myJob = std::move(job);
        myRunning = true;
    }
    myWake.notify_one();
    myStarted = true;
    return true;
}

bool
IMG_EXRioWorker::wait()
{
    if (!myStarted)
        return false;
    myStarted = false;
    std::unique_lock<std::mutex> lock(myMutex);
    myDone.wait(lock, [this] { return !myRunning; });
    return myAnswer;
}

void
IMG_EXRioWorker::stop()
{
    wait();
    if (!myThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myStop = true;
    }
    myWake.notify_one();
    myThread.join();
}

void
IMG_EXRioWorker::loop()
{
    std::unique_lock<std::mutex> lock(myMutex);
    for (;;)
    {
        myWake.wait(lock, [this] { return myStop || myRunning; });
        if (myRunning)
        {
            std::function<bool()> job = std::move(myJob);
            myJob = nullptr;
            lock.unlock();
            const bool answer = job();
            lock.lock();
            myAnswer = answer;
            myRunning = false;
            myDone.notify_one();
            continue;
        }
        return;
    }
}
