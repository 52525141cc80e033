#include "PluginEditor.h"
#include "PluginProcessor.h"

TarvikProcessorEditor::TarvikProcessorEditor (TarvikAudioProcessor& p)
    : AudioProcessorEditor (p), processorRef (p)
{
    setSize (245, 385);
}

TarvikProcessorEditor::~TarvikProcessorEditor() = default;

void TarvikProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TarvikProcessorEditor::resized() {}
