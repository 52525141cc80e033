// SPDX-License-Identifier: GPL-3.0-or-later
// The built VST3's editor in a real top-level window on an X display (run under Xvfb), with
// the framework's VST3 host resizing it as a host does.
#include "EditorTestSupport.h"
#include "TestHosting.h"
#include "XlibForConsoleHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using tarvik::test::deliverPendingMessages;

namespace
{
struct ResizeCase
{
    const char* name;
    int width, height;   // what the host asks for
};

const ResizeCase resizeCases[] {
    { "far_below_the_limits", 100, 100 },
    { "far_above_the_limits", 3000, 3000 },
    { "too_wide", 600, 600 },
    { "too_tall", 500, 1500 },
    { "at_the_ratio", 490, 770 },
};

constexpr double aspectRatio = 0.6363636255264282;

class HostedEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run through ctest, which starts Xvfb";

        instance = tarvik::test::loadBuiltVst3();
        ASSERT_NE (instance, nullptr);

        editor = instance->createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);

        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        deliverPendingMessages();
    }

    void TearDown() override
    {
        if (editor != nullptr)
        {
            instance->editorBeingDeleted (editor);
            delete editor;
        }

        instance.reset();
    }

    /** The X windows inside the top-level one: the host's embedding window, the plug-in's
        window in it, and the framework's 1 x 1 keyboard-focus proxies, which are left out. */
    std::vector<tarvik::test::xlib::WindowSize> embeddedWindows() const
    {
        auto windows = tarvik::test::xlib::descendantSizes ((unsigned long) (juce::pointer_sized_uint) editor->getWindowHandle());
        windows.erase (std::remove_if (windows.begin(), windows.end(), [] (auto w) { return w.width == 1 && w.height == 1; }),
                       windows.end());
        return windows;
    }

    void expectEmbeddedWindowsCoverTheEditor() const
    {
        const auto windows = embeddedWindows();
        ASSERT_EQ (windows.size(), 2u) << "expected the host's embedding window and the plug-in's";

        for (const auto& window : windows)
        {
            EXPECT_EQ (window.width, editor->getWidth());
            EXPECT_EQ (window.height, editor->getHeight());
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorEditor* editor = nullptr;
};
} // namespace

// One test, so that ctest starts one display for it.
TEST_F (HostedEditorWindow, OpensAtTheDisplaysSizeAndTheHostResizesItWithinLimitsAtItsAspectRatio)
{
    std::optional<int> userAreaHeight;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        userAreaHeight = display->userArea.getHeight();

    const auto opened = TarvikProcessorEditor::initialSizeFor (userAreaHeight);
    EXPECT_EQ (editor->getWidth(), opened.x);
    EXPECT_EQ (editor->getHeight(), opened.y);
    expectEmbeddedWindowsCoverTheEditor();

    for (const auto& c : resizeCases)
    {
        SCOPED_TRACE (c.name);
        editor->setSize (c.width, c.height);
        deliverPendingMessages();

        const auto width = editor->getWidth();
        const auto height = editor->getHeight();
        EXPECT_GE (width, TarvikProcessorEditor::minimumWidth);
        EXPECT_LE (width, TarvikProcessorEditor::maximumWidth);
        EXPECT_GE (height, TarvikProcessorEditor::minimumHeight);
        EXPECT_LE (height, TarvikProcessorEditor::maximumHeight);

        // The view's answer is rounded up to whole pixels: one pixel of slack.
        EXPECT_NEAR (width, height * aspectRatio, 1.0) << width << " x " << height;

        expectEmbeddedWindowsCoverTheEditor();
    }
}
