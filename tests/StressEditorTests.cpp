// SPDX-License-Identifier: GPL-3.0-or-later
// The editor opened and closed many times over one processor, headless, as a host does when the
// user toggles the plug-in's window.
#include "EditorTestSupport.h"
#include "StressSupport.h"

#include "EmbeddedPictures.h"

#include <gtest/gtest.h>

using tarvik::test::OpenEditor;

namespace
{
constexpr int cycleCount = 100;

// Sizes within the editor's limits, at its aspect ratio.
const juce::Rectangle<int> sizes[] = { { 245, 385 }, { 200, 314 }, { 490, 770 }, { 1200, 1885 }, { 300, 471 } };
} // namespace

TEST (Stress, HundredEditorOpenCloseCyclesLeaveNoEditorAndNoLeak)
{
    TarvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int n = 0; n < cycleCount; ++n)
    {
        SCOPED_TRACE ("cycle " + std::to_string (n));
        {
            OpenEditor open (processor);
            ASSERT_EQ (processor.getActiveEditor(), &open.editor());

            const auto size = sizes[(size_t) n % std::size (sizes)];
            open.editor().setSize (size.getWidth(), size.getHeight());

            // Painting loads and scales the artwork; every tenth cycle is enough to cover it.
            if (n % 10 == 0)
            {
                EXPECT_TRUE (open.editor().createComponentSnapshot (open.editor().getLocalBounds()).isValid());
            }

            block.clear();
            processor.processBlock (block, midi);
            tarvik::test::deliverPendingMessages();
        }
        ASSERT_EQ (processor.getActiveEditor(), nullptr);
        tarvik::test::deliverPendingMessages();
    }

    EXPECT_FALSE (tarvik::test::leakCheckFindsLeaks());
}

namespace
{
int threadsOfThisProcess()
{
    return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
}
} // namespace

// Each open finds the image cache empty, so each one decodes every picture on all cores.
TEST (Stress, EditorOpensWithAnEmptyImageCacheLeaveNoThreadAndNoLeak)
{
    TarvikAudioProcessor processor;

    // The first open starts the framework's timer thread, which then stays for the process.
    { OpenEditor warm (processor); }
    const auto& firstPicture = tarvik::embedded::pictures[0];

    for (int n = 0; n < 3; ++n)
    {
        SCOPED_TRACE ("cycle " + std::to_string (n));
        tarvik::test::deliverPendingMessages();
        juce::ImageCache::releaseUnusedImages();
        ASSERT_TRUE (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) firstPicture.data).isNull());

        const auto threadsBefore = threadsOfThisProcess();
        {
            OpenEditor open (processor);
            EXPECT_EQ (threadsOfThisProcess(), threadsBefore);
            EXPECT_TRUE (open.editor().createComponentSnapshot (open.editor().getLocalBounds()).isValid());
        }
        EXPECT_EQ (threadsOfThisProcess(), threadsBefore);
    }

    EXPECT_FALSE (tarvik::test::leakCheckFindsLeaks());
}
