#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

/** Ends the test program when the scope it guards is not left in time: a guard against a call
    that would otherwise wait for ever (on a named pipe, say), never a measurement. The limit is
    far above what the guarded work takes; the program is ended because a thread that waits in
    the system cannot be called back. */
class Deadline
{
public:
    explicit Deadline (std::string what, std::chrono::milliseconds limit = std::chrono::seconds (1))
        : watcher ([this, what = std::move (what), limit] {
              std::unique_lock<std::mutex> lock (mutex);
              if (! left.wait_for (lock, limit, [this] { return done; }))
              {
                  std::fprintf (stderr, "%s did not return within %lld ms\n", what.c_str(), (long long) limit.count());
                  std::fflush (stderr);
                  std::_Exit (1);
              }
          })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        left.notify_one();
        watcher.join();
    }

    Deadline (const Deadline&) = delete;
    Deadline& operator= (const Deadline&) = delete;

private:
    std::mutex mutex;
    std::condition_variable left;
    bool done = false;
    std::thread watcher; // last: it reads the members above as soon as it starts
};
