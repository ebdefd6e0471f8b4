#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** What a routing call reports to the matrix's listeners. */
enum class ModSourceEvent
{
    connected = 0,
    disconnected = 1
};

/** Receives, on the message thread, which sources gained or lost a route.

    The matrix appends events under the listener's own lock and then raises `eventsPending`;
    it may do so on the audio thread while it applies a restored state. The owner drains the
    events on the message thread and applies them only after releasing the lock, so a handler
    may call back into the matrix. `resetPending` is raised when the matrix drops every route.
*/
class PartListener
{
public:
    struct PartEvent
    {
        juce::String name;
        bool connected = false;
    };

    virtual ~PartListener() = default;

    virtual void updateRoutes() = 0;
    virtual void applyPartConnected (juce::String /*name*/) {}
    virtual void applyPartDisconnected (juce::String /*name*/) {}

    /** Queues (name, connected). */
    void partConnected (juce::String name) { append ({ std::move (name), true }); }

    /** Queues (name, disconnected). */
    void partDisconnected (juce::String name) { append ({ std::move (name), false }); }

    /** Message thread: takes every queued event out under the lock, then applies them in order. */
    void drainEvents()
    {
        if (! eventsPending.exchange (false))
            return;

        std::vector<PartEvent> taken;
        {
            const juce::ScopedLock sl (lock);
            taken.swap (events);
        }

        for (auto& e : taken)
        {
            if (e.connected)
                applyPartConnected (e.name);
            else
                applyPartDisconnected (e.name);
        }
    }

    std::atomic<bool> resetPending { false };
    std::atomic<bool> eventsPending { false };
    juce::CriticalSection lock;
    std::vector<PartEvent> events;

private:
    void append (PartEvent e)
    {
        {
            const juce::ScopedLock sl (lock);
            events.push_back (std::move (e));
        }
        eventsPending.exchange (true);
    }
};

/** Receives, on the message thread, every route the matrix makes or removes, with its slot
    (1 to 9, or -1 for a back route). Same queueing rules as PartListener. */
class RoutingListener
{
public:
    struct RouteEvent
    {
        int slot = 0;
        juce::String source;
        juce::String target;
        bool connected = false;
    };

    virtual ~RoutingListener() = default;

    virtual void applyRouteConnected (int /*slot*/, juce::String /*source*/, juce::String /*target*/) {}
    virtual void applyRouteDisconnected (int /*slot*/, juce::String /*source*/, juce::String /*target*/) {}

    /** Queues one route event. */
    void routeChanged (int slot, juce::String source, juce::String target, bool connected)
    {
        {
            const juce::ScopedLock sl (lock);
            events.push_back ({ slot, std::move (source), std::move (target), connected });
        }
        eventsPending.exchange (true);
    }

    /** Message thread: takes every queued event out under the lock, then applies them in order. */
    void drainEvents()
    {
        if (! eventsPending.exchange (false))
            return;

        std::vector<RouteEvent> taken;
        {
            const juce::ScopedLock sl (lock);
            taken.swap (events);
        }

        for (auto& e : taken)
        {
            if (e.connected)
                applyRouteConnected (e.slot, e.source, e.target);
            else
                applyRouteDisconnected (e.slot, e.source, e.target);
        }
    }

    std::atomic<bool> eventsPending { false };
    juce::CriticalSection lock;
    std::vector<RouteEvent> events;
};
