/*
 * Finds display queues by name; each is allocated separately, so pointers handed out survive
 * growth of the list.
 */
#include "modulation/ModDisplay.h"

InfoQueue* ModDisplay::getInfoQueue (const juce::String& name)
{
    for (auto& holder : infoHolders)
        if (holder->name == name)
            return &holder->queue;

    infoHolders.push_back (std::make_unique<InfoHolder>());
    infoHolders.back()->name = name;
    return &infoHolders.back()->queue;
}
