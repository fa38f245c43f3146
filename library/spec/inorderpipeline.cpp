#include "inorderpipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace InOrderPipeline {

int defaultWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? int(std::min(cores - 1, 7u)) : 0;
}

namespace {

struct Shared
{
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;            // the next item a worker takes
    size_t consumed = 0;        // items the consumer is done with
    bool stopping = false;
    std::unique_ptr<std::atomic<bool>[]> done;
};

void workLoop(Shared &shared, size_t count, size_t window, const std::function<void(size_t)> &work)
{
    for (;;) {
        size_t item;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.changed.wait(lock, [&] {
                return shared.stopping || shared.next >= count || shared.next < shared.consumed + window;
            });
            if (shared.stopping || shared.next >= count)
                return;
            item = shared.next++;
        }
        work(item);
        shared.done[item].store(true, std::memory_order_release);
        // Taken so that the consumer cannot miss the wake-up between its
        // check and its wait.
        { std::lock_guard<std::mutex> lock(shared.mutex); }
        shared.changed.notify_all();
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
    for (size_t item = 0; item < count; ++item)
        shared.done[item].store(false, std::memory_order_relaxed);

    std::vector<std::thread> threads;
    struct Joiner
    {
        Shared &shared;
        std::vector<std::thread> &threads;
        ~Joiner()
        {
            {
                std::lock_guard<std::mutex> lock(shared.mutex);
                shared.stopping = true;
            }
            shared.changed.notify_all();
            for (std::thread &thread : threads)
                thread.join();
        }
    } joiner{shared, threads};
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(workLoop, std::ref(shared), count, window, std::cref(work));

    for (size_t item = 0; item < count; ++item) {
        if (!shared.done[item].load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(shared.mutex);
            shared.changed.wait(lock, [&] { return shared.done[item].load(std::memory_order_acquire); });
        }
        consume(item);
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.consumed = item + 1;
        }
        shared.changed.notify_all();
    }
}

} // namespace InOrderPipeline
