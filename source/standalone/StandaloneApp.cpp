// The Standalone's application: JUCE's plug-in window and audio device, with the plug-in's
// own transport installed as its play head (so that patterns, GRID, tempo sync and the LFOs
// on the beat play without a DAW) and a word to the window when there is no audio device.
// The transport's tempo and loop are the Standalone's settings, kept in its settings file
// beside the device's, not in the project.
#include "OwnTransport.h"
#include "VexiloProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>
// JUCE's window and device holder, made for an application of one's own to include.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
constexpr auto tempoKey = "transportTempo", loopKey = "transportLoopBars";

juce::String deviceProblem (juce::AudioDeviceManager& devices)
{
    auto* device = devices.getCurrentAudioDevice();
    if (device == nullptr)
        return "No audio device: pick one under Options > Audio/MIDI Settings";
    if (!device->isOpen())
        return "The audio device stopped (" + device->getName() + "): pick one under Options > Audio/MIDI Settings";
    return {};
}

class StandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override
    {
        return JucePlugin_Name;
    }
    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }
    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        transport.setTempo (settings->getDoubleValue (tempoKey, korrin::OwnTransport::defaultTempo));
        transport.setLoopBars (settings->getIntValue (loopKey, korrin::OwnTransport::defaultLoop));
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), settings, false);
        auto* holder = window->getPluginHolder();
        if (auto* processor = dynamic_cast<VexiloProcessor*> (holder->processor.get()))
        {
            processor->useOwnTransport (&transport);
            processor->playbackProblem = [holder] { return deviceProblem (holder->deviceManager); };
        }
        window->setVisible (true);
        startTimer (1000);
    }

    void shutdown() override
    {
        stopTimer();
        keepTransportSettings();
        if (window != nullptr)
            if (auto* processor = dynamic_cast<VexiloProcessor*> (window->getPluginHolder()->processor.get()))
            {
                processor->playbackProblem = nullptr;
                processor->useOwnTransport (nullptr);
            }
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->getPluginHolder()->savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        else
            quit();
    }

private:
    void timerCallback() override
    {
        keepTransportSettings();
    }

    void keepTransportSettings()
    {
        auto* settings = appProperties.getUserSettings();
        if (settings->getDoubleValue (tempoKey, -1.0) != transport.getTempo())
            settings->setValue (tempoKey, transport.getTempo());
        if (settings->getIntValue (loopKey, -1) != transport.getLoopBars())
            settings->setValue (loopKey, transport.getLoopBars());
    }

    juce::ApplicationProperties appProperties;
    korrin::OwnTransport transport; // outlives the window and its processor
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new StandaloneApp();
}
