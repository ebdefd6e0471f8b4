// The standalone window's line about the sound: shown while no audio device plays (none could
// be opened, or the player chose none), hidden while one plays, and a way to the audio settings.
// A device type of the test's own stands in for a sound card, which a test machine may lack.

#include "UiTestSupport.h"
#include "standalone/AudioStatusLine.h"

#include <gtest/gtest.h>

namespace
{
/** An output that plays (calls nothing back) from start to stop. */
struct StandInDevice : juce::AudioIODevice
{
    StandInDevice() : juce::AudioIODevice ("Stand-in Out", "Stand-in") {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        if (failing)
            return "The stand-in card is gone.";
        opened = true;
        active = outputs;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        playing = true;
    }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool opened = false, playing = false;
    juce::BigInteger active;
    /** Every device of this kind fails to open while set. */
    static inline bool failing = false;
};

struct StandInType : juce::AudioIODeviceType
{
    StandInType() : juce::AudioIODeviceType ("Stand-in") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Stand-in Out");
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device != nullptr && ! asInput ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
    {
        return output == "Stand-in Out" ? new StandInDevice() : nullptr;
    }
};
} // namespace

TEST (AudioStatusLine, SaysSoWhileNoDevicePlaysAndLeadsToTheSettings)
{
    // The card fails when the application opens it.
    StandInDevice::failing = true;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<StandInType>());
    devices.setCurrentAudioDeviceType ("Stand-in", true);
    ASSERT_EQ (devices.getCurrentAudioDevice(), nullptr);

    juce::DocumentWindow window ("Vellumbra", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    window.setSize (1344, 940);
    int settingsOpened = 0;
    AudioStatusLine line (window, devices, [&] { ++settingsOpened; });
    deliverPendingMessages();

    const auto expectShown = [&] (const char* when) {
        SCOPED_TRACE (when);
        EXPECT_TRUE (line.isVisible());
        EXPECT_EQ (line.getParentComponent(), &window);
        EXPECT_TRUE (line.button.getButtonText().startsWith ("No sound")) << line.button.getButtonText();
        EXPECT_TRUE (line.button.getButtonText().contains ("Audio Settings"));
        // In the title bar, clear of the window's Options button, and inside the window.
        EXPECT_GE (line.getX(), AudioStatusLine::left);
        EXPECT_LE (line.getBottom(), window.getTitleBarHeight());
        EXPECT_TRUE (window.getLocalBounds().contains (line.getBounds())) << line.getBounds().toString();
        EXPECT_FALSE (line.getBounds().isEmpty());
    };

    expectShown ("the device failed to open");
    line.button.triggerClick();
    deliverPendingMessages();
    EXPECT_EQ (settingsOpened, 1);

    // The card is back and plays: no line.
    StandInDevice::failing = false;
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = "Stand-in Out";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    deliverPendingMessages();
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    EXPECT_FALSE (line.isVisible());

    // The player chooses "<< none >>" in the settings: the line is back.
    setup.outputDeviceName = {};
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    deliverPendingMessages();
    expectShown ("switched off");

    setup.outputDeviceName = "Stand-in Out";
    ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), juce::String());
    deliverPendingMessages();
    EXPECT_FALSE (line.isVisible());

    // A device that stops or goes without a word: the line's next look finds it.
    devices.getCurrentAudioDevice()->stop();
    line.refresh();
    expectShown ("stopped");
    devices.getCurrentAudioDevice()->start (nullptr);
    line.refresh();
    EXPECT_FALSE (line.isVisible());
    devices.closeAudioDevice();
    line.refresh();
    expectShown ("closed");

    // A narrower window: the line stays inside it.
    window.setSize (700, 500);
    expectShown ("narrow window");
}
