// InOrderPipeline: work on many items on worker threads, while the calling
// thread consumes the results strictly one by one in item order. A load
// reads and parses files in parallel this way, and still puts them into the
// store, hands out ids and meets failures exactly as a sequential load does.
//
// Invariants: consume(i) runs on the calling thread after work(i) returned
// and after consume(i - 1); nothing a worker throws ends the program; at
// most `window` items are worked on or waiting ahead of the consumer, which
// bounds the memory held by results. While the result it needs next is not
// ready, the calling thread works on items no worker has taken yet. The
// items may still be coming while the pipeline runs (Feed): none is
// touched before it was published.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>

namespace InOrderPipeline {

// Returns the number of worker threads worth starting beside the calling
// thread on this machine (0 on a single core).
int defaultWorkers();

// The count of items a pipeline runs on, published by a producer (on any
// thread) as it makes them ready, so that the work starts before the last
// item is known.
// Invariants: the published count only grows; once closed it is final;
// once abandoned, nothing published is consumed any more.
class Feed
{
public:
    Feed() = default;
    // A feed of `count` items, every one ready and none to follow.
    explicit Feed(size_t count);
    Feed(const Feed &) = delete;
    Feed &operator=(const Feed &) = delete;

    // Makes items [0, count) ready.
    // REQUIRES: `count` >= published(); the feed is not closed.
    void publish(size_t count);
    // Says that no item follows those published.
    void close();

    size_t published() const { return _published.load(); }
    bool closed() const { return _closed.load(); }
    // True iff the pipeline is done with the feed (it returned, or its
    // consumer threw): a producer may stop at once.
    bool abandoned() const { return _abandoned.load(std::memory_order_relaxed); }

    // For the pipeline: `listener` runs after each change, on the producer's
    // thread, until it is set again; null stops it. A call in progress is
    // waited for.
    void listen(const std::function<void()> *listener);
    // For the pipeline: marks the feed as done with.
    void abandon() { _abandoned.store(true); }

private:
    void changed();

    std::atomic<size_t> _published{0};
    std::atomic<bool> _closed{false};
    std::atomic<bool> _abandoned{false};
    std::mutex _listenerMutex;
    const std::function<void()> *_listener = nullptr;
};

// Runs `work(i)` for every item i of `feed` on `workers` threads and on the
// calling thread (on it alone when `workers` is 0) and `consume(i)` in order
// on the calling thread, returning once the feed is closed and every item
// published was consumed. An exception from `work(i)`, whatever it is, is
// thrown on the calling thread in place of `consume(i)`, after every item
// before it was consumed, as working one by one would throw it. An exception
// from `consume` abandons the feed, stops the workers, waits for them and
// passes on.
//
// `produce`, when set, publishes the feed's items: it runs first on one of
// the workers, which then joins the work (so that the work reuses the memory
// the producer's items held), or on the calling thread before any work when
// there are no workers. The feed is closed once it returns; what it throws is
// thrown after every item it published was consumed.
// REQUIRES: `window` > 0; `feed` outlives the call.
void run(Feed &feed, int workers, size_t window, const std::function<void(size_t)> &work,
         const std::function<void(size_t)> &consume, const std::function<void()> &produce = nullptr);

// As run with a feed of `count` items, all ready.
void run(size_t count, int workers, size_t window, const std::function<void(size_t)> &work,
         const std::function<void(size_t)> &consume);

} // namespace InOrderPipeline
