#pragma once

#include "modulation/ListenerList.h"
#include "modulation/ModListeners.h"

/** The matrix's two lists of listeners, the part listeners (the panel holder) and the routing
    listeners (the slot panel), and the reports the routing calls send them.

    A list's lock is held by registration, removal and every walk, so a listener whose removal
    has returned is never called again; a walk may run on the audio thread while it applies a
    restored state. A list lock may be held while a listener's own lock is taken, never the
    reverse. The lists never own a listener.
*/
class RouteListeners
{
public:
    /** Registers a listener; ids count from 0 in each list. */
    int addPartListener (PartListener* listener) { return partListeners.add (listener); }
    int addRoutingListener (RoutingListener* listener) { return routingListeners.add (listener); }

    /** Unregisters the listener of that id; an unknown id changes nothing. */
    void removePartListener (int id) { partListeners.remove (id); }
    void removeRoutingListener (int id) { routingListeners.remove (id); }

    /** Reports a route change to every part listener, then every routing listener, each in
        registration order. */
    void updateListeners (const juce::String& source, const juce::String& target, ModSourceEvent event, int slot)
    {
        const bool connected = event == ModSourceEvent::connected;

        partListeners.call ([&] (PartListener& l) {
            if (connected)
                l.partConnected (source);
            else
                l.partDisconnected (source);
        });

        routingListeners.call ([&] (RoutingListener& l) { l.routeChanged (slot, source, target, connected); });
    }

    /** Raises every part listener's reset flag: all routes were dropped at once. */
    void raiseReset()
    {
        partListeners.call ([] (PartListener& l) { l.resetPending.store (true); });
    }

private:
    ListenerList<PartListener> partListeners;
    ListenerList<RoutingListener> routingListeners;
};
