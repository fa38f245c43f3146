// InOrderPipeline: work on many items on worker threads, while the calling
// thread consumes the results strictly one by one in item order. A load
// reads and parses files in parallel this way, and still puts them into the
// store, hands out ids and meets failures exactly as a sequential load does.
//
// Invariants: consume(i) runs on the calling thread after work(i) returned
// and after consume(i - 1); nothing a worker throws ends the program; at
// most `window` items are worked on or waiting ahead of the consumer, which
// bounds the memory held by results. While the result it needs next is not
// ready, the calling thread works on items no worker has taken yet.
#pragma once

#include <cstddef>
#include <functional>

namespace InOrderPipeline {

// Returns the number of worker threads worth starting beside the calling
// thread on this machine (0 on a single core).
int defaultWorkers();

// Runs `work(i)` for every i in [0, count) on `workers` threads and on the
// calling thread (on it alone when `workers` is 0) and `consume(i)` in order on the
// calling thread. An exception from `work(i)`, whatever it is, is thrown on
// the calling thread in place of `consume(i)`, after every item before it
// was consumed, as working one by one would throw it. An exception from
// `consume` stops the workers, waits for them and passes on.
// REQUIRES: `window` > 0.
void run(size_t count, int workers, size_t window, const std::function<void(size_t)> &work,
         const std::function<void(size_t)> &consume);

} // namespace InOrderPipeline
