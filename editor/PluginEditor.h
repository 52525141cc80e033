#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TarvikAudioProcessor;

/** Placeholder editor until the pedal panel lands. */
class TarvikProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TarvikProcessorEditor (TarvikAudioProcessor&);
    ~TarvikProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    TarvikAudioProcessor& processorRef;
};
