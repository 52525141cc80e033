// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Bias.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** The overdrive: a fixed per-channel chain of framework DSP stages, governed by three knobs and
    an on/off switch that the editor and the saved state set (they are not host parameters). */
class TarvikAudioProcessor : public juce::AudioProcessor
{
public:
    TarvikAudioProcessor();
    ~TarvikAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** Appends the 16-byte state chunk: drive, tone, level, effectOn as little-endian floats. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Reads a state chunk of any length; missing fields read as 0. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Control operations: message thread. Each stores the control value as it comes and
    // publishes the derived stage setting, which the audio thread takes at its next block.
    void setDrive (float value);
    void setTone (float value);
    void setLevel (float value);
    void applyControls();

    /** The control laws. Inputs are limited to [0, 1] (NaN counts as 0) before the law applies. */
    static float driveGainForControl (float drive) noexcept;
    static float toneCutoffForControl (float tone) noexcept;
    static float levelGainForControl (float level) noexcept;

    /** The highest tone cut-off the low-passes accept at a sample rate: safely below Nyquist. */
    static float maximumToneCutoff (double sampleRate) noexcept;

    /** The processor most recently constructed on the calling thread and still alive, or null:
        how the LV2 entry point reaches the instance the framework's client has just created. */
    static TarvikAudioProcessor* lastConstructedOnThisThread() noexcept;

    /** The buffer processBlock was last handed, or null: how the LV2 entry point reaches the
        framework's own buffer between blocks. Audio thread only. */
    juce::AudioBuffer<float>* lastBlockBuffer() const noexcept { return blockBuffer; }

    //==============================================================================
    juce::CriticalSection stateLock;

    // Control block: written by the panel and state restore, read as noted on each field.
    std::atomic<bool> effectOn { true };   // read by the audio thread once per block
    std::atomic<float> drive { 0.5f };
    std::atomic<float> tone { 0.5f };
    std::atomic<float> level { 0.5f };

    // The stages, in the order of the member table; processing order is in processBlock.
    juce::dsp::Gain<float> outputGain;
    juce::dsp::FirstOrderTPTFilter<float> inputHighPass;
    juce::dsp::FirstOrderTPTFilter<float> toneLowPass1;
    juce::dsp::FirstOrderTPTFilter<float> toneLowPass2;
    juce::dsp::Gain<float> driveGain;
    Bias bias;
    juce::dsp::WaveShaper<float> waveshaper { static_cast<float (*) (float)> (std::tanh) };
    juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>> dcBlocker;
    juce::dsp::DryWetMixer<float> dryWetMixer;

    /** Stage settings as published by the control operations (message thread writes,
        audio thread reads at block start). */
    struct PublishedSettings
    {
        std::atomic<float> driveGain { 1.0f };
        std::atomic<float> toneCutoff { 6000.0f };
        std::atomic<float> outputGain { 1.0f };
    };

    const PublishedSettings& getPublishedSettings() const noexcept { return published; }

private:
    /** Hands the published settings to the stages. Audio thread, at block start; also
        prepareToPlay, when no block runs. */
    void takePublishedSettings() noexcept;
    void processPiece (juce::dsp::AudioBlock<float> block) noexcept;
    void recoverFromNonFiniteInput (juce::dsp::AudioBlock<float> block) noexcept;

    PublishedSettings published;

    // Sized by prepareToPlay; audio thread only afterwards.
    juce::AudioBuffer<float> dryCopy;
    int preparedBlockSize = 0;
    int preparedChannels = 0;
    double preparedSampleRate = 0.0;
    juce::AudioBuffer<float>* blockBuffer = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvikAudioProcessor)
};
