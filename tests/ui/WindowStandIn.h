#pragma once

#include "editor/PanelHolder.h"

#include <vector>

/** Stands in for the editor's window: it records every area the holder (or anything on it) asks
    to have repainted and, as a window does at each frame, paints only those areas into a picture
    it keeps. Installed as the holder's cached image, which the holder then owns. */
struct WindowStandIn : juce::CachedComponentImage
{
    explicit WindowStandIn (PanelHolder& holderToShow)
        : holder (holderToShow), picture (juce::Image::ARGB, holder.getWidth(), holder.getHeight(), true)
    {
        holder.setVisible (true);
        holder.setCachedComponentImage (this);
    }

    void paint (juce::Graphics& g) override { holder.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (holder.getLocalBounds()); }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.push_back (area);
        dirty.add (area);
        return false;
    }

    void releaseResources() override {}

    /** Paints what was asked for since the last frame. */
    void frame()
    {
        if (dirty.isEmpty())
            return;

        juce::Graphics g (picture);
        g.reduceClipRegion (dirty);
        holder.paintEntireComponent (g, false);
        dirty.clear();
    }

    PanelHolder& holder;
    juce::Image picture;
    juce::RectangleList<int> dirty;
    std::vector<juce::Rectangle<int>> asked;
};
