// SPDX-License-Identifier: GPL-3.0-or-later
// The built VST3 and LV2 hosted by the framework as a DAW hosts them, their editors in real
// windows on an X display (run under Xvfb), played with the pointer: what the host hears of the
// player's changes, and what a preset and a wider host window do to the LV2 window.
#include "HostState.h"
#include "PluginHosting.h"
#include "Render.h"
#include "StateChangeListener.h"
#include "TestHosting.h"
#include "XlibForConsoleHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

using namespace tarvik;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

juce::File builtLv2Bundle() { return juce::File (TARVIK_LV2_BUNDLE); }

/** Blocks through the plug-in on a thread of their own, as a host's audio thread runs them. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p)
        : plugin (p), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (running)
        {
            buffer.clear();
            plugin.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    juce::AudioPluginInstance& plugin;
    std::atomic<bool> running { true };
    std::thread thread;
};

void runMessageLoop (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

struct FormatCase
{
    const char* name;
    juce::File (*bundle)();
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }

const FormatCase formats[] = { { "Vst3", test::builtVst3Bundle }, { "Lv2", builtLv2Bundle } };

/** The plug-in loaded, prepared, its editor open in a window of its own. */
class HostedWindow : public ::testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run through ctest, which starts Xvfb";

        auto loaded = host.load (GetParam().bundle().getFullPathName(), rate, blockSize);
        ASSERT_NE (loaded.instance, nullptr) << loaded.error;
        instance = std::move (loaded.instance);
        ASSERT_EQ (render::prepareForRender (*instance, 2, rate, blockSize, host::makeStateChunk (0.5f, 0.5f, 0.5f, true)), "");
        instance->addListener (&listener);
    }

    void openEditor()
    {
        editor = instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        runMessageLoop (1500);
    }

    void TearDown() override
    {
        if (editor != nullptr)
        {
            instance->editorBeingDeleted (editor);
            delete editor;
            runMessageLoop (100);
        }

        if (instance != nullptr)
        {
            instance->removeListener (&listener);
            instance->releaseResources();
        }

        instance.reset();
    }

    /** A point of the editor's window at fractions of its size, on the screen. */
    juce::Point<int> at (double x, double y) const
    {
        const auto bounds = editor->getScreenBounds();
        return { bounds.getX() + (int) (x * bounds.getWidth()), bounds.getY() + (int) (y * bounds.getHeight()) };
    }

    /** One of the four values of the plug-in's saved state: drive, tone, level, switch. */
    float stored (int field) const
    {
        const auto bytes = host::hostedPluginBytes (*instance);
        if (bytes.getSize() < 16)
            return -1.0f;

        juce::MemoryInputStream in (bytes, false);
        in.setPosition (4 * field);
        return in.readFloat();
    }

    render::PluginHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorEditor* editor = nullptr;
    test::StateChangeListener listener;
};
} // namespace

TEST_P (HostedWindow, TheHostHearsOfEachKnobTurnAndSwitchClickOnceOrTwiceAndOfNothingWhenTheEditorOpens)
{
    AudioThread audio (*instance);
    openEditor();
    EXPECT_EQ (listener.heard, 0) << "opening the editor changes nothing the host keeps";

    // The drive knob's centre; dragged upwards the knob turns up.
    const auto drive = at (0.22 - 0.3 * 0.19 + 0.19 / 2, 0.09 + 0.19 * 0.6363636 / 2);
    test::xlib::dragPointer (drive.x, drive.y, -80, 16);
    runMessageLoop (500);

    EXPECT_GT (stored (0), 0.5f) << "the drag did not turn the knob";
    const auto afterDrag = listener.heard.load();
    EXPECT_GE (afterDrag, 1) << "the host did not hear of the knob turn";
    EXPECT_LE (afterDrag, 2) << "a drag of 16 steps reached the host " << afterDrag << " times";

    const auto footswitch = at (0.5, 0.72);
    test::xlib::clickPointer (footswitch.x, footswitch.y);
    runMessageLoop (500);
    EXPECT_EQ (stored (3), 0.0f) << "the click did not switch the effect off";
    EXPECT_EQ (listener.heard - afterDrag, 1) << "the host did not hear of the click once";

    // A VST3 host hears of it on the message thread; an LV2 host reads it from the plug-in's
    // control output in its own processing, which is where that channel lies.
    if (juce::String (GetParam().name) == "Vst3")
    {
        EXPECT_EQ (listener.heardOffTheMessageThread, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (EachFormat, HostedWindow, ::testing::ValuesIn (formats),
                          [] (const auto& test) { return std::string (test.param.name); });

namespace
{
class HostedLv2Window : public HostedWindow
{
};
} // namespace

TEST_P (HostedLv2Window, APresetAndAWiderHostWindowLeaveThePedalDrawnAsBefore)
{
    openEditor();
    const auto before = editor->getScreenBounds();
    const auto pixelsBefore = test::xlib::screenPixels (before.getX(), before.getY(), before.getWidth(), before.getHeight());

    // A factory preset restored through the host, then the host's window widened under it,
    // as Ardour's is when its preset box shows the preset's name.
    ASSERT_EQ (host::setHostedChunk (*instance, host::makeStateChunk (0.85f, 0.35f, 0.38f, true)), "");
    constexpr int widening = 15;
    editor->setSize (before.getWidth() + widening, before.getHeight());
    runMessageLoop (1000);

    const auto after = test::xlib::screenPixels (before.getX(), before.getY(), before.getWidth() + widening, before.getHeight());
    ASSERT_EQ (after.size(), (size_t) (before.getWidth() + widening) * (size_t) before.getHeight());

    // The pedal, its link at the bottom edge included, exactly as before; beyond it, nothing.
    auto changed = 0, drawnBeyond = 0;
    for (int row = 0; row < before.getHeight(); ++row)
        for (int column = 0; column < before.getWidth() + widening; ++column)
        {
            const auto pixel = after[(size_t) (row * (before.getWidth() + widening) + column)];
            if (column >= before.getWidth())
                drawnBeyond += pixel != 0 ? 1 : 0;
            else
                changed += pixel != pixelsBefore[(size_t) (row * before.getWidth() + column)] ? 1 : 0;
        }

    EXPECT_EQ (changed, 0) << "pixels of the pedal redrawn differently, of " << before.getWidth() * before.getHeight()
                           << "; the window is now " << editor->getScreenBounds().toString() << ", was " << before.toString();
    EXPECT_EQ (drawnBeyond, 0) << "pixels drawn beyond the pedal's width";
}

INSTANTIATE_TEST_SUITE_P (Lv2, HostedLv2Window, ::testing::Values (formats[1]),
                          [] (const auto& test) { return std::string (test.param.name); });
