// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettledChain.h"

#include "GuitarSignal.h"
#include "Yardstick.h"

#include <cmath>

namespace tarvik::bench
{
std::unique_ptr<TarvikAudioProcessor> makeSettledProcessor (double sampleRate, int blockSize, int numChannels)
{
    auto processor = std::make_unique<TarvikAudioProcessor>();

    // Only a count of 1 changes the layout; any other count keeps the processor's own layout.
    if (numChannels == 1)
        processor->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } });

    processor->prepareToPlay (sampleRate, blockSize);
    juce::MidiBuffer midi;

    // The mixer glides to its blend over its first 0.05 s of samples.
    juce::AudioBuffer<float> silence (numChannels, blockSize);
    silence.clear();
    // A tenth of a second of silence, twice the glide. At 48 kHz with 512-sample blocks the loop
    // stops once 4800 samples are reached: 10 blocks, 5120 samples.
    for (int done = 0; done < (int) (0.1 * sampleRate); done += blockSize)
        processor->processBlock (silence, midi);

    // Empty blocks take the rest of the warm-up steps at no cost.
    juce::AudioBuffer<float> empty (numChannels, 0);
    auto& bias = processor->bias;
    // Each empty block advances the bias warm-up count by one step without processing audio; the
    // loop stops once the count reaches rate times ramp length, where the yardstick's fixed bias
    // assumes it ends.
    while (bias.sampleRate.load() * bias.rampSeconds.load() > bias.rampCount)
        processor->processBlock (empty, midi);

    // A later preparation clears the memories and keeps the warm-up and the blend.
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

float largestDifferenceFromYardstick (double sampleRate, int blockSize, int numChannels)
{
    auto processor = makeSettledProcessor (sampleRate, blockSize, numChannels);
    Yardstick yardstick;
    yardstick.prepare (sampleRate, numChannels, processor->drive.load(), processor->tone.load(),
                       processor->level.load());

    GuitarSignal forProcessor (sampleRate, numChannels), forYardstick (sampleRate, numChannels);
    juce::AudioBuffer<float> view;
    juce::MidiBuffer midi;

    // Only whole blocks are run; a tail shorter than blockSize is processed by neither side.
    for (int start = 0; start + blockSize <= forProcessor.getNumSamples(); start += blockSize)
    {
        view.setDataToReferTo (forProcessor.pointersAt (start), numChannels, blockSize);
        processor->processBlock (view, midi);
        yardstick.process (forYardstick.pointersAt (start), numChannels, blockSize);
    }

    auto largest = 0.0f;
    // Keeps the largest absolute difference over every channel and sample of the whole signal.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto* a = forProcessor.pointersAt (0)[channel];
        const auto* b = forYardstick.pointersAt (0)[channel];
        for (int i = 0; i < forProcessor.getNumSamples(); ++i)
            if (! (std::abs (a[i] - b[i]) <= largest))
                largest = std::abs (a[i] - b[i]);
    }

    return largest;
}
} // namespace tarvik::bench
