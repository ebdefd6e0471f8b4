#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

/** Listeners registered under increasing ids (never reused), removed by id, told in
    registration order. Owns none of them. A lock guards the list, so registering and telling may
    come from different threads; a listener told must not register or remove listeners of the
    same list.
*/
template <typename Listener>
class ListenerList
{
public:
    struct Entry
    {
        Listener* listener = nullptr;
        int id = 0;
    };

    /** Registers a listener and returns its id. */
    int add (Listener* listener)
    {
        const juce::ScopedLock sl (lock);
        entries.push_back ({ listener, nextId });
        return nextId++;
    }

    /** Unregisters the listener of that id; an unknown id changes nothing. */
    void remove (int id)
    {
        const juce::ScopedLock sl (lock);
        entries.erase (std::remove_if (entries.begin(), entries.end(), [id] (const Entry& e) { return e.id == id; }),
                       entries.end());
    }

    /** Calls f (listener) for each, in registration order, under the lock. */
    template <typename Function>
    void call (Function&& f)
    {
        const juce::ScopedLock sl (lock);

        for (auto& e : entries)
            f (*e.listener);
    }

    /** A copy of the registrations, in order. */
    std::vector<Entry> getEntries() const
    {
        const juce::ScopedLock sl (lock);
        return entries;
    }

    size_t size() const
    {
        const juce::ScopedLock sl (lock);
        return entries.size();
    }

private:
    juce::CriticalSection lock;
    std::vector<Entry> entries;
    int nextId = 0;
};
