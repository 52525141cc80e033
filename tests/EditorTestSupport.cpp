// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarvik::test
{
// Helps tests reach the plug-in editor without a host. OpenEditor takes the editor from
// createEditorIfNeeded and owns it. Its destructor body calls editorBeingDeleted before the
// unique_ptr member destroys the editor, so the processor hears first. PanelParts finds each part
// by child index with dynamic_cast and throws on a wrong type or an extra child.
// deliverPendingMessages and clickAt drive the message loop and the mouse handlers directly.
OpenEditor::OpenEditor (TarvikAudioProcessor& p)
    : processor (p), ownedEditor (p.createEditorIfNeeded())
{
    if (ownedEditor == nullptr)
        throw std::runtime_error ("the processor made no editor");
}

OpenEditor::~OpenEditor()
{
    processor.editorBeingDeleted (ownedEditor.get());
}

namespace
{
template <typename Part>
Part& part (juce::Component& parent, int index)
{
    // getChildComponent gives null for an index out of range, and the cast of null is null, so a
    // missing child also throws.
    if (auto* found = dynamic_cast<Part*> (parent.getChildComponent (index)))
        return *found;

    throw std::runtime_error ("unexpected child " + std::to_string (index) + " of " + typeid (parent).name());
}

KnobImage* knobImageOf (juce::Slider& slider)
{
    if (auto* knob = dynamic_cast<KnobImage*> (&slider.getLookAndFeel()))
        return knob;

    throw std::runtime_error ("a slider without its knob image");
}
} // namespace

// Members initialise in declaration order and knobs reads sliders, so sliders must stay declared
// before knobs.
PanelParts::PanelParts (juce::AudioProcessorEditor& editor)
    : panel (part<AppGUI> (editor, 0)),
      background (part<FloorImage> (panel, 0)),
      pedalFace (part<EffectBaseImage> (panel, 1)),
      sliders { &part<juce::Slider> (panel, 2), &part<juce::Slider> (panel, 4), &part<juce::Slider> (panel, 6) },
      labels { &part<juce::Label> (panel, 3), &part<juce::Label> (panel, 5), &part<juce::Label> (panel, 7) },
      knobs { knobImageOf (*sliders[0]), knobImageOf (*sliders[1]), knobImageOf (*sliders[2]) },
      footswitch (part<juce::ImageButton> (panel, 8)),
      websiteLink (part<juce::HyperlinkButton> (panel, 9))
{
    // Indices 0 to 9 are all taken above, so the count check catches any child beyond them.
    if (editor.getNumChildComponents() != 1 || panel.getNumChildComponents() != 10)
        throw std::runtime_error ("the editor or the panel has extra children");
}

int PanelParts::shownFrame (int knob) const
{
    const auto& image = *knobs[(size_t) knob];

    // The isValid test keeps an empty current image from matching an empty entry in frames.
    for (size_t i = 0; i < image.frames.size(); ++i)
        if (image.currentFrame.isValid() && image.currentFrame == image.frames[i])
            return (int) i;

    return -1;
}

void deliverPendingMessages()
{
    // The queue is first in, first out: once this message arrives, every earlier one has.
    auto delivered = std::make_shared<bool> (false);
    // The flag is shared with the lambda so that a message delivered after the failure return
    // below still writes to live memory.
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });

    for (int turns = 0; ! *delivered; ++turns)
    {
        // 1000 turns of at most 5 ms each cap the wait at about 5 s.
        if (turns == 1000)
        {
            ADD_FAILURE() << "the message loop did not deliver a posted message";
            return;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

void clickAt (juce::Component& root, juce::Point<int> where)
{
    auto* target = root.getComponentAt (where);

    if (target == nullptr)
    {
        ADD_FAILURE() << "nothing at " << where.toString();
        return;
    }

    // The event position must be in the target's own coordinates, not the root's.
    const auto position = target->getLocalPoint (&root, where).toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                  juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY,
                                  target, target, now, position, now, 1, false);
    // The handlers are called directly rather than through a window peer, so this works on
    // components never put on the desktop.
    target->mouseDown (event);
    target->mouseUp (event);
}
} // namespace tarvik::test
