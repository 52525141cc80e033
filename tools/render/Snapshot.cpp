#include "Snapshot.h"

#include "PluginProcessor.h"

#include <memory>

namespace tarvik::render
{
juce::Image snapshotEditor (const juce::MemoryBlock& chunk)
{
    TarvikAudioProcessor processor;
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

    // The panel reads the controls once, when it is built: restore first, then open.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return {};

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    processor.editorBeingDeleted (editor.get());
    return image;
}
} // namespace tarvik::render
