// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-instructions: a fixed amount of processing, for counting instructions under callgrind.
//
//   tarvik-instructions processBlock|yardstick [rate block channels seconds]
//
// Only processSecond() is meant to be counted (callgrind --toggle-collect); it runs one second
// of the test signal through a settled processor or the yardstick. Prints the samples per
// channel and the channel count that went through it.
#include "GuitarSignal.h"
#include "SettledChain.h"
#include "Yardstick.h"

#include <iostream>

namespace
{
using namespace tarvik::bench;

struct Chain
{
    std::unique_ptr<TarvikAudioProcessor> processor;
    Yardstick yardstick;
    juce::AudioBuffer<float> view;
    juce::MidiBuffer midi;
};

__attribute__ ((noinline)) void processSecond (Chain& chain, GuitarSignal& signal, int blockSize)
{
    const auto numChannels = signal.getNumChannels();

    for (int start = 0; start + blockSize <= signal.getNumSamples(); start += blockSize)
    {
        if (chain.processor != nullptr)
        {
            chain.view.setDataToReferTo (signal.pointersAt (start), numChannels, blockSize);
            chain.processor->processBlock (chain.view, chain.midi);
        }
        else
        {
            chain.yardstick.process (signal.pointersAt (start), numChannels, blockSize);
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv, argc);
    const auto which = args[1];
    const auto rate = argc > 2 ? args[2].getDoubleValue() : 48000.0;
    const auto blockSize = argc > 3 ? args[3].getIntValue() : 512;
    const auto numChannels = argc > 4 ? args[4].getIntValue() : 2;
    const auto seconds = argc > 5 ? args[5].getIntValue() : 1;

    if ((which != "processBlock" && which != "yardstick") || rate <= 0.0 || blockSize <= 0
        || (numChannels != 1 && numChannels != 2) || seconds <= 0)
    {
        std::cerr << "usage: tarvik-instructions processBlock|yardstick [rate block channels seconds]\n";
        return 2;
    }

    Chain chain;
    if (which == "processBlock")
    {
        chain.processor = makeSettledProcessor (rate, blockSize, numChannels);
    }
    else
    {
        const TarvikAudioProcessor defaults;
        chain.yardstick.prepare (rate, numChannels, defaults.drive.load(), defaults.tone.load(), defaults.level.load());
    }

    GuitarSignal signal (rate, numChannels);
    long long samples = 0;

    for (int s = 0; s < seconds; ++s)
    {
        processSecond (chain, signal, blockSize);
        samples += signal.getNumSamples() / blockSize * blockSize;
        signal.restore();
    }

    std::cout << samples << ' ' << numChannels << '\n';
    return 0;
}
