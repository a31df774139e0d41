#pragma once

#include <functional>
#include <memory>

namespace ruduzav {

/// Frees what is handed to it on a thread of its own, so dropping a large result (100k rows with their
/// report texts) never holds up the window; afterwards the freed memory goes back to the system, so a
/// program that searches again and again holds no more than its current results.
class Disposal
{
public:
    /// Drops value aside. Nothing else may still point into it.
    template <class T> static void dropAside(T&& value)
    {
        auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
        enqueue([held]() mutable { held.reset(); });
    }
    /// Starts the thread and sets how the C library gives freed memory back; before the first result is read.
    static void start();
    /// Waits until everything handed over so far is freed (tests and benchmarks).
    static void waitIdle();

private:
    static void enqueue(std::function<void()> job);
};

} // namespace ruduzav
