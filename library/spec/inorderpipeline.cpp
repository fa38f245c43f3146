#include "inorderpipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace InOrderPipeline {

int defaultWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? int(std::min(cores - 1, 3u)) : 0;
}

namespace {

// Each side sleeps only when it must and is woken only when it sleeps: a
// side that goes to sleep says so before it checks for the last time, and
// the other side, having published its progress, looks whether to wake it.
struct Shared
{
    std::mutex mutex;
    std::condition_variable workDone;
    std::condition_variable itemConsumed;
    std::atomic<size_t> next{0};
    std::atomic<size_t> consumed{0};
    std::atomic<bool> consumerWaiting{false};
    std::atomic<int> workersWaiting{0};
    std::atomic<bool> stopping{false};
    std::unique_ptr<std::atomic<bool>[]> done;
    // Written by the worker of an item before it is done, read after.
    std::unique_ptr<std::exception_ptr[]> failures;
};

void wake(Shared &shared, std::condition_variable &sleeper)
{
    // Taken so that the sleeper cannot miss the wake-up between its last
    // check and its wait.
    { std::lock_guard<std::mutex> lock(shared.mutex); }
    sleeper.notify_all();
}

// Runs `work(item)` and marks the item done, keeping what it threw for the
// consumer: a worker thread that let an exception out would end the program.
void workOn(Shared &shared, size_t item, const std::function<void(size_t)> &work)
{
    try {
        work(item);
    } catch (...) {
        shared.failures[item] = std::current_exception();
    }
    shared.done[item].store(true);
}

// Works on the next item no worker has taken, when the window lets it start.
// Returns false iff there is none.
bool helpWith(Shared &shared, size_t count, size_t window, const std::function<void(size_t)> &work)
{
    size_t item = shared.next.load();
    do {
        if (item >= count || item >= shared.consumed.load() + window)
            return false;
    } while (!shared.next.compare_exchange_weak(item, item + 1));
    workOn(shared, item, work);
    return true;
}

void workLoop(Shared &shared, size_t count, size_t window, const std::function<void(size_t)> &work)
{
    for (;;) {
        const size_t item = shared.next.fetch_add(1);
        if (item >= count)
            return;
        if (item >= shared.consumed.load() + window) {
            std::unique_lock<std::mutex> lock(shared.mutex);
            ++shared.workersWaiting;
            shared.itemConsumed.wait(lock, [&] { return shared.stopping.load() || item < shared.consumed.load() + window; });
            --shared.workersWaiting;
        }
        if (shared.stopping.load())
            return;
        workOn(shared, item, work);
        if (shared.consumerWaiting.load())
            wake(shared, shared.workDone);
    }
}

} // namespace

void run(size_t count, int workers, size_t window, const std::function<void(size_t)> &work,
         const std::function<void(size_t)> &consume)
{
    if (workers <= 0 || count < 2) {
        for (size_t item = 0; item < count; ++item) {
            work(item);
            consume(item);
        }
        return;
    }
    Shared shared;
    shared.done.reset(new std::atomic<bool>[count]);
    shared.failures.reset(new std::exception_ptr[count]);
    for (size_t item = 0; item < count; ++item)
        shared.done[item].store(false, std::memory_order_relaxed);

    std::vector<std::thread> threads;
    struct Joiner
    {
        Shared &shared;
        std::vector<std::thread> &threads;
        ~Joiner()
        {
            shared.stopping.store(true);
            wake(shared, shared.itemConsumed);
            for (std::thread &thread : threads)
                thread.join();
        }
    } joiner{shared, threads};
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(workLoop, std::ref(shared), count, window, std::cref(work));
    const size_t wakeStep = std::max<size_t>(1, window / 8);

    for (size_t item = 0; item < count; ++item) {
        // Waiting would leave a core idle while work is left.
        while (!shared.done[item].load() && helpWith(shared, count, window, work)) {
        }
        if (!shared.done[item].load()) {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.consumerWaiting.store(true);
            shared.workDone.wait(lock, [&] { return shared.done[item].load(); });
            shared.consumerWaiting.store(false);
        }
        if (shared.failures[item])
            std::rethrow_exception(shared.failures[item]);
        consume(item);
        shared.consumed.store(item + 1);
        // Workers ahead by a whole window are woken in batches: waking them
        // at every item would cost more than the work itself.
        if ((item + 1) % wakeStep == 0 && shared.workersWaiting.load() > 0)
            wake(shared, shared.itemConsumed);
    }
}

} // namespace InOrderPipeline
