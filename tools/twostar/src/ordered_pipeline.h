// Work on a stream of items on several threads, its results handed on in the
// items' order, with a bounded number of items in flight.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace twostar::cli {

// Calls next() on the calling thread until it gives nothing, work(item) on
// `threads` threads, and deliver(result) on one thread at a time in the
// order next() gave the items. At most `window` items are read and not yet
// delivered, so memory stays bounded however many there are. The first
// exception of any of the three stops the run and is rethrown here.
template <class Item, class Next, class Work, class Deliver>
void runInOrder(unsigned threads, std::size_t window, Next next, Work work, Deliver deliver) {
    using Result = decltype(work(std::declval<Item &>()));
    std::mutex mutex;
    std::condition_variable workReady, roomFree;
    std::deque<std::pair<std::size_t, Item>> queue;
    std::vector<std::optional<Result>> finished(window);  // by index modulo window
    std::size_t read = 0, delivered = 0;
    bool inputDone = false, delivering = false;
    std::exception_ptr failure;

    // Called with the mutex held.
    auto fail = [&] {
        if (!failure) failure = std::current_exception();
        workReady.notify_all();
        roomFree.notify_all();
    };

    // Hands on every result ready at the head; one thread at a time does so.
    auto deliverReady = [&](std::unique_lock<std::mutex> &lock) {
        delivering = true;
        while (!failure && finished[delivered % window]) {
            Result ready = std::move(*finished[delivered % window]);
            finished[delivered % window].reset();
            ++delivered;
            roomFree.notify_one();
            lock.unlock();
            try {
                deliver(ready);
                lock.lock();
            } catch (...) {
                lock.lock();
                fail();
            }
        }
        delivering = false;
    };

    auto worker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            workReady.wait(lock, [&] { return !queue.empty() || inputDone || failure; });
            if (failure || queue.empty()) return;
            auto [index, item] = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            try {
                Result result = work(item);
                lock.lock();
                finished[index % window].emplace(std::move(result));
            } catch (...) {
                lock.lock();
                fail();
                return;
            }
            if (!delivering) deliverReady(lock);
        }
    };

    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (;;) {
        std::optional<Item> item;
        try {
            item = next();
        } catch (...) {
            std::lock_guard lock(mutex);
            fail();
            break;
        }
        if (!item) break;
        std::unique_lock lock(mutex);
        roomFree.wait(lock, [&] { return read - delivered < window || failure; });
        if (failure) break;
        queue.emplace_back(read++, std::move(*item));
        workReady.notify_one();
    }
    {
        std::lock_guard lock(mutex);
        inputDone = true;
    }
    workReady.notify_all();
    pool.clear();  // joins
    if (failure) std::rethrow_exception(failure);
}

}  // namespace twostar::cli
