/*
 * Shows or hides a warning button according to the audio device's state. Construction, device
 * change messages and the timer all lead to refresh, which derives the text from the device
 * manager anew, so no playing state is stored that could go stale. An empty text means hidden. The
 * width comes from the button's text, so the text has to be set before place runs.
 */
#include "standalone/AudioStatusLine.h"

namespace
{
constexpr int refreshMs = 1000;
}

AudioStatusLine::AudioStatusLine (juce::Component& windowToUse, juce::AudioDeviceManager& devicesToWatch,
                                  std::function<void()> settings)
    : window (windowToUse), devices (devicesToWatch), openSettings (std::move (settings))
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff8a1c12));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff8a1c12));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.onClick = [this] {
        if (openSettings)
            openSettings();
    };
    addAndMakeVisible (button);

    // A child of the window itself, as its Options button is, beside the content it manages.
    window.addChildComponent (this);
    window.addComponentListener (this);
    devices.addChangeListener (this);
    refresh();
    startTimer (refreshMs);
}

AudioStatusLine::~AudioStatusLine()
{
    // Window and device manager hold plain pointers to this object, so both registrations must end
    // before it goes.
    stopTimer();
    devices.removeChangeListener (this);
    window.removeComponentListener (this);
    window.removeChildComponent (this);
}

juce::String AudioStatusLine::describe (juce::AudioDeviceManager& deviceManager)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // An open device that is stopped counts as silent too.
    if (device != nullptr && device->isPlaying())
        return {};

    return juce::translate ("No sound: the audio device is off or could not be opened") + "  -  "
           + juce::translate ("Audio Settings...");
}

void AudioStatusLine::refresh()
{
    const auto text = describe (devices);
    if (text != button.getButtonText())
        button.setButtonText (text);

    const auto show = text.isNotEmpty();
    if (show != isVisible())
    {
        // While hidden the text is empty, so a resize then leaves only the 24 pixels of padding;
        // measure again before showing.
        place();
        setVisible (show);
        if (show)
            toFront (false);
    }
}

void AudioStatusLine::resized()
{
    button.setBounds (getLocalBounds());
}

void AudioStatusLine::place()
{
    // In the title bar, between the Options button and the window's own buttons at the right.
    auto height = 24;
    // A 26 pixel title bar gives 18; a native one reports 0 and gets the minimum of 12.
    if (auto* documentWindow = dynamic_cast<juce::DocumentWindow*> (&window))
        height = juce::jmax (12, documentWindow->getTitleBarHeight() - 8);

    const auto font = juce::Font ((float) height * 0.6f);
    const auto wanted = font.getStringWidth (button.getButtonText()) + 24;
    // A window 400 wide leaves 234; at 166 or less the width is 0.
    const auto room = juce::jmax (0, window.getWidth() - left - 90);
    setBounds (left, 6, juce::jmin (wanted, room), height);
}

void AudioStatusLine::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void AudioStatusLine::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Bounds are relative to the window, so a mere move changes nothing.
    if (wasResized)
        place();
}

void AudioStatusLine::timerCallback()
{
    refresh();
}
