// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorSnapshot.h"

#include "PluginProcessor.h"

#include <memory>

namespace tarvik::host
{
juce::Image snapshotEditor (const juce::MemoryBlock* chunk, std::optional<juce::Rectangle<int>> size, float scale)
{
    TarvikAudioProcessor processor;

    // The panel reads the controls once, when it is built: restore first, then open.
    if (chunk != nullptr)
        processor.setStateInformation (chunk->getData(), (int) chunk->getSize());

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return {};

    if (size.has_value())
        editor->setSize (size->getWidth(), size->getHeight());

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    processor.editorBeingDeleted (editor.get());
    return image;
}
} // namespace tarvik::host
