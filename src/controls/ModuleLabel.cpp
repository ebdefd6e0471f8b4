#include "controls/ModuleLabel.h"

#include "controls/Theme.h"

ModuleLabel::ModuleLabel (ContextAdapter contextToUse, juce::String title)
    : text (std::move (title)), context (std::move (contextToUse))
{
}

void ModuleLabel::resized() {}

void ModuleLabel::paint (juce::Graphics& g)
{
    g.setFont (currentTheme (context).getFont (0.6f * (float) getHeight()));
    g.setColour (juce::Colours::white);
    g.drawText (text, getLocalBounds(), juce::Justification::left, true);
}
