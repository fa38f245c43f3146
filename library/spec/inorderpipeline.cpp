#include "inorderpipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace InOrderPipeline {

int defaultWorkers()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? int(std::min(cores - 1, 3u)) : 0;
}

Feed::Feed(size_t count) : _published(count), _closed(true) {}

void Feed::publish(size_t count)
{
    _published.store(count);
    changed();
}

void Feed::close()
{
    _closed.store(true);
    changed();
}

void Feed::listen(const std::function<void()> *listener)
{
    std::lock_guard<std::mutex> lock(_listenerMutex);
    _listener = listener;
}

void Feed::changed()
{
    std::lock_guard<std::mutex> lock(_listenerMutex);
    if (_listener)
        (*_listener)();
}

namespace {

// Each side sleeps only when it must and is woken only when it sleeps: a
// side that goes to sleep says so before it checks for the last time, and
// the other side (or the feed), having published its progress, looks
// whether to wake it.
//
// Only the items of one window are ever in flight, so their state lives in
// rings of `window` slots: item i in slot i % window, cleared when it is
// consumed, before item i + window may start.
struct Shared
{
    Shared(Feed &feed, size_t window)
        : feed(feed), window(window), done(new std::atomic<bool>[window]), failures(new std::exception_ptr[window])
    {
        for (size_t slot = 0; slot < window; ++slot)
            done[slot].store(false, std::memory_order_relaxed);
    }

    Feed &feed;
    const size_t window;
    std::mutex mutex;
    std::condition_variable workDone;       // also when the feed changed
    std::condition_variable itemConsumed;   // also when the feed changed
    std::atomic<size_t> next{0};
    std::atomic<size_t> consumed{0};
    std::atomic<bool> consumerWaiting{false};
    std::atomic<int> workersWaiting{0};
    std::atomic<bool> stopping{false};
    std::unique_ptr<std::atomic<bool>[]> done;
    // Written by the worker of an item before it is done, read after.
    std::unique_ptr<std::exception_ptr[]> failures;

    bool withinWindow(size_t item) const { return item < consumed.load() + window; }
    // True iff `item` is published, or the feed closed (maybe before it).
    bool decided(size_t item) const { return item < feed.published() || feed.closed(); }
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
        shared.failures[item % shared.window] = std::current_exception();
    }
    shared.done[item % shared.window].store(true);
}

// Works on the next item no worker has taken, when it is published and the
// window lets it start. Returns false iff there is none.
bool helpWith(Shared &shared, const std::function<void(size_t)> &work)
{
    size_t item = shared.next.load();
    do {
        if (item >= shared.feed.published() || !shared.withinWindow(item))
            return false;
    } while (!shared.next.compare_exchange_weak(item, item + 1));
    workOn(shared, item, work);
    return true;
}

void workLoop(Shared &shared, const std::function<void(size_t)> &work)
{
    for (;;) {
        const size_t item = shared.next.fetch_add(1);
        if (!shared.withinWindow(item) || !shared.decided(item)) {
            std::unique_lock<std::mutex> lock(shared.mutex);
            ++shared.workersWaiting;
            shared.itemConsumed.wait(lock, [&] {
                return shared.stopping.load() || (shared.withinWindow(item) && shared.decided(item));
            });
            --shared.workersWaiting;
        }
        // Past the end of a closed feed: no item is left for this worker.
        if (shared.stopping.load() || item >= shared.feed.published())
            return;
        workOn(shared, item, work);
        if (shared.consumerWaiting.load())
            wake(shared, shared.workDone);
    }
}

// Runs `produce` and closes the feed, however it ends.
void produceInto(Feed &feed, const std::function<void()> &produce, std::exception_ptr &failure)
{
    try {
        produce();
    } catch (...) {
        failure = std::current_exception();
    }
    feed.close();
}

// Returns once `item` is done, working on others meanwhile; returns false
// iff the feed closed before `item`.
bool awaitItem(Shared &shared, size_t item, const std::function<void(size_t)> &work)
{
    std::atomic<bool> &done = shared.done[item % shared.window];
    for (;;) {
        // Taken before looking for work, so that an item published after
        // the last look wakes this thread; closed first, since once it is
        // closed the count read after it is final.
        const bool closed = shared.feed.closed();
        const size_t published = shared.feed.published();
        // Waiting would leave a core idle while work is left.
        while (!done.load() && helpWith(shared, work)) {
        }
        if (done.load())
            return true;
        if (closed && item >= published)
            return false;
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.consumerWaiting.store(true);
        shared.workDone.wait(lock, [&] {
            return done.load() || shared.feed.published() != published || shared.feed.closed() != closed;
        });
        shared.consumerWaiting.store(false);
    }
}

} // namespace

void run(Feed &feed, int workers, size_t window, const std::function<void(size_t)> &work,
         const std::function<void(size_t)> &consume, const std::function<void()> &produce)
{
    // Written by the producer before it closes the feed, read after.
    std::exception_ptr producerFailure;
    if (produce && workers <= 0)
        produceInto(feed, produce, producerFailure);
    const bool producing = produce && workers > 0;
    if (!producing && feed.closed() && (workers <= 0 || feed.published() < 2)) {
        for (size_t item = 0; item < feed.published(); ++item) {
            work(item);
            consume(item);
        }
        if (producerFailure)
            std::rethrow_exception(producerFailure);
        return;
    }
    // A window wider than a closed feed would only make the rings larger.
    Shared shared(feed, feed.closed() ? std::max<size_t>(1, std::min(window, feed.published())) : window);
    const std::function<void()> wakeSleepers = [&shared] {
        if (shared.consumerWaiting.load())
            wake(shared, shared.workDone);
        if (shared.workersWaiting.load() > 0)
            wake(shared, shared.itemConsumed);
    };
    feed.listen(&wakeSleepers);

    std::vector<std::thread> threads;
    struct Joiner
    {
        Shared &shared;
        std::vector<std::thread> &threads;
        ~Joiner()
        {
            shared.feed.listen(nullptr);
            shared.feed.abandon();
            shared.stopping.store(true);
            wake(shared, shared.itemConsumed);
            for (std::thread &thread : threads)
                thread.join();
        }
    } joiner{shared, threads};
    for (int i = 0; i < workers; ++i) {
        if (i == 0 && producing) {
            threads.emplace_back([&shared, &produce, &work, &producerFailure] {
                produceInto(shared.feed, produce, producerFailure);
                workLoop(shared, work);
            });
        } else {
            threads.emplace_back(workLoop, std::ref(shared), std::cref(work));
        }
    }
    const size_t wakeStep = std::max<size_t>(1, shared.window / 8);

    for (size_t item = 0; awaitItem(shared, item, work); ++item) {
        const size_t slot = item % shared.window;
        if (shared.failures[slot])
            std::rethrow_exception(shared.failures[slot]);
        consume(item);
        shared.done[slot].store(false);
        shared.consumed.store(item + 1);
        // Workers ahead by a whole window are woken in batches: waking them
        // at every item would cost more than the work itself.
        if ((item + 1) % wakeStep == 0 && shared.workersWaiting.load() > 0)
            wake(shared, shared.itemConsumed);
    }
    if (producerFailure)
        std::rethrow_exception(producerFailure);
}

void run(size_t count, int workers, size_t window, const std::function<void(size_t)> &work,
         const std::function<void(size_t)> &consume)
{
    Feed feed(count);
    run(feed, workers, window, work, consume);
}

} // namespace InOrderPipeline
