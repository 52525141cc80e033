// SPDX-License-Identifier: GPL-3.0-or-later
// The editor in an LV2 host, which sizes the window itself and hands the editor whatever room
// the window has: the framework's LV2 UI lays the editor out with its constrainer, and the
// editor must fit that room at its aspect ratio, never grow past it.
#include "EditorTestSupport.h"
#include "FactoryPresets.h"
#include "HostState.h"

#include <gtest/gtest.h>

using tarvik::test::deliverPendingMessages;
using tarvik::test::OpenEditor;
using tarvik::test::PanelParts;

namespace
{
constexpr double aspectRatio = 0.6363636255264282;

/** The processor as the framework's LV2 client makes it. */
class Lv2Processor
{
public:
    Lv2Processor()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        processor = std::make_unique<TarvikAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    TarvikAudioProcessor& operator*() { return *processor; }

private:
    std::unique_ptr<TarvikAudioProcessor> processor;
};

struct RoomCase
{
    const char* name;
    int extraWidth, extraHeight;   // the room the host gives, beside the editor's size
    bool keepsItsSize;
};

void PrintTo (const RoomCase& c, std::ostream* os) { *os << c.name; }

const RoomCase roomCases[] {
    { "wider_as_for_a_long_preset_name", 15, 0, true },
    { "much_wider", 300, 0, true },
    { "taller", 0, 60, true },
    { "larger_both_ways", 120, 200, false },
    { "narrower", -30, 0, false },
    { "lower", 0, -40, false },
};

class Lv2Room : public ::testing::TestWithParam<RoomCase>
{
};
} // namespace

TEST_P (Lv2Room, APresetRestoredIntoTheOpenEditorAndAnyRoomLeaveItInsideAtItsRatioWithItsLink)
{
    const auto& c = GetParam();
    Lv2Processor processor;
    OpenEditor open (*processor);
    auto& editor = open.editor();
    PanelParts parts (editor);
    deliverPendingMessages();
    const auto opened = editor.getBounds();

    const auto& preset = tarvik::presets::factoryPresets().back();
    const auto chunk = tarvik::host::makeStateChunk (preset.drive, preset.tone, preset.level, preset.effectOn);
    (*processor).setStateInformation (chunk.getData(), (int) chunk.getSize());

    // What the framework's LV2 UI does when the host resizes its window.
    const juce::Rectangle<int> room (opened.getWidth() + c.extraWidth, opened.getHeight() + c.extraHeight);
    editor.setBoundsConstrained (room);
    deliverPendingMessages();

    const auto bounds = editor.getBounds();
    EXPECT_TRUE (room.contains (bounds)) << bounds.toString() << " in " << room.toString();
    EXPECT_NEAR (bounds.getWidth(), bounds.getHeight() * aspectRatio, 1.0) << bounds.toString();
    if (c.keepsItsSize)
        EXPECT_EQ (bounds, opened);
    else
        EXPECT_TRUE (bounds.getWidth() == room.getWidth() || bounds.getHeight() == room.getHeight()) << bounds.toString();

    EXPECT_TRUE (editor.getLocalBounds().contains (parts.websiteLink.getBounds())) << parts.websiteLink.getBounds().toString();
}

INSTANTIATE_TEST_SUITE_P (Editor, Lv2Room, ::testing::ValuesIn (roomCases),
                          [] (const auto& test) { return std::string (test.param.name); });
