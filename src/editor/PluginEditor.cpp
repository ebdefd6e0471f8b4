#include "editor/PluginEditor.h"

#include "engine/PluginProcessor.h"

EditorSizing EditorSizing::forBasis (int width, int height)
{
    EditorSizing sizing;
    sizing.minimumWidth = (int) (0.5f * (float) width);
    sizing.minimumHeight = (int) (0.5f * (float) height);
    sizing.maximumHeight = (int) (0.95f * (float) height);

    // The ratio ties width to height: a minimum width that the maximum height cannot reach would
    // leave the constrainer no size to pick.
    const int widestAtMaximum = (int) ((float) sizing.maximumHeight * aspectRatioF);
    sizing.minimumWidth = juce::jmin (sizing.minimumWidth, widestAtMaximum);

    sizing.startWidth = (int) (0.7f * (float) width);
    sizing.startHeight = (int) ((float) sizing.startWidth / aspectRatioF);

    if (sizing.startHeight > sizing.maximumHeight || sizing.startWidth < sizing.minimumWidth
        || sizing.startHeight < sizing.minimumHeight)
    {
        const int clampedHeight = juce::jlimit (sizing.minimumHeight, sizing.maximumHeight, sizing.startHeight);
        sizing.startHeight = clampedHeight;
        sizing.startWidth = juce::jmax (sizing.minimumWidth, (int) ((float) clampedHeight * aspectRatioF));
    }

    return sizing;
}

std::optional<juce::Rectangle<int>> EditorSizing::basisArea (const juce::Displays::Display* primary,
                                                             const juce::Array<juce::Displays::Display>& all)
{
    if (primary != nullptr)
        return primary->userArea;

    // Some desktops mark no display as the main one; any display is a better basis than none.
    if (! all.isEmpty())
        return all.getReference (0).userArea;

    return std::nullopt;
}

EditorSizing EditorSizing::forDisplays (const juce::Displays& displays)
{
    if (const auto area = basisArea (displays.getPrimaryDisplay(), displays.displays))
        return forBasis (area->getWidth(), area->getHeight());

    return forBasis (fallbackWidth, fallbackHeight);
}

void EditorSizing::applyTo (juce::ComponentBoundsConstrainer& c) const
{
    c.setFixedAspectRatio (aspectRatio);
    c.setMinimumSize (minimumWidth, minimumHeight);
    c.setMaximumHeight (maximumHeight);
}

ContextAdapter VellumbraAudioProcessorEditor::contextFor (VellumbraAudioProcessor& p)
{
    return { &p.matrix, &p.partManager, {}, {} };
}

VellumbraAudioProcessorEditor::VellumbraAudioProcessorEditor (VellumbraAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit), processorRef (processorToEdit),
      holder (contextFor (processorToEdit))
{
    const auto sizing = EditorSizing::forDisplays (juce::Desktop::getInstance().getDisplays());
    sizing.applyTo (constrainer);
    setConstrainer (&constrainer);
    addAndMakeVisible (holder);
    // The first real size: resized() hands it to the holder, which lays everything out.
    setSize (sizing.startWidth, sizing.startHeight);
    setResizable (true, true);
    repaint();
}

VellumbraAudioProcessorEditor::~VellumbraAudioProcessorEditor()
{
    // Many hosts destroy their window, and the editor's inside it, before they delete the editor.
    // Each child that goes asks whether it is showing; while the editor is visible that question
    // travels to the window system about a window that no longer exists, once per control (a
    // failed round trip each). Hidden, the editor answers it for all of them.
    setVisible (false);
}

void VellumbraAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::red); }

void VellumbraAudioProcessorEditor::resized() { holder.setBounds (0, 0, getWidth(), getHeight()); }
