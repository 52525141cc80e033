// SPDX-License-Identifier: GPL-3.0-or-later
#include "Riff.h"

#include <cmath>
#include <vector>

namespace tarvik::render
{
namespace
{
constexpr double secondsPerBeat = 0.5; // 120 beats per minute

struct Note
{
    double beat;                  // when it is picked
    double beats;                 // how long it rings before the hand damps it
    std::vector<int> midiNotes;   // one string per note; more than one is a strummed chord
};

// Two bars of a palm-muted riff on the low strings, then an open power chord left to ring.
const Note riff[] = {
    { 0.0, 0.4, { 40 } }, { 0.5, 0.4, { 40 } }, { 1.0, 0.45, { 43 } }, { 1.5, 0.4, { 40 } },
    { 2.0, 0.45, { 45 } }, { 2.5, 0.4, { 40 } }, { 3.0, 0.2, { 46 } }, { 3.25, 0.2, { 45 } },
    { 3.5, 0.45, { 43 } }, { 4.0, 0.4, { 40 } }, { 4.5, 0.4, { 40 } }, { 5.0, 0.45, { 47 } },
    { 5.5, 0.45, { 50 } }, { 6.0, 3.5, { 40, 47, 52 } },
};

constexpr double tailSeconds = 0.5;

/** One plucked string: a delay line one period long whose loop averages neighbouring samples
    (the string's loss of treble) and loses a little level per trip (its decay). */
class PluckedString
{
public:
    PluckedString (double sampleRate, double frequency, juce::Random& random)
        : rate (sampleRate), period (sampleRate / frequency - 0.5) // the average delays by half a sample
    {
        line.resize ((size_t) std::ceil (period) + 2);

        // A pick: a noise burst, softened, with the comb of a pick a seventh of the way along.
        std::vector<float> burst (line.size());
        float smoothed = 0.0f;

        for (auto& sample : burst)
            sample = smoothed += 0.5f * ((random.nextFloat() * 2.0f - 1.0f) - smoothed);

        const auto pickOffset = juce::jmax<size_t> (1, burst.size() / 7);

        for (size_t i = 0; i < line.size(); ++i)
            line[i] = burst[i] - (i >= pickOffset ? burst[i - pickOffset] : 0.0f);

        ring();
    }

    void ring() noexcept { loss = lossForDecay (4.0); }
    void damp() noexcept { loss = lossForDecay (0.08); }

    float next() noexcept
    {
        const auto size = (double) line.size();
        auto readPosition = (double) writeIndex - period;
        if (readPosition < 0.0)
            readPosition += size;

        const auto index = (size_t) readPosition;
        const auto fraction = (float) (readPosition - (double) index);
        const auto a = line[index];
        const auto b = line[(index + 1) % line.size()];
        const auto delayed = a + fraction * (b - a);

        const auto output = loss * 0.5f * (delayed + previous);
        previous = delayed;
        line[writeIndex] = output;
        writeIndex = (writeIndex + 1) % line.size();
        return output;
    }

private:
    /** The per-trip gain that makes the string fall by 60 dB in the given time. */
    float lossForDecay (double seconds) const noexcept
    {
        const auto tripsPerSecond = rate / (period + 0.5);
        return (float) std::pow (10.0, -3.0 / (seconds * tripsPerSecond));
    }

    double rate, period;
    std::vector<float> line;
    size_t writeIndex = 0;
    float previous = 0.0f;
    float loss = 1.0f;
};

double frequencyOf (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}
} // namespace

juce::AudioBuffer<float> synthesiseRiff (double sampleRate)
{
    const auto& last = riff[std::size (riff) - 1];
    const auto totalSeconds = (last.beat + last.beats) * secondsPerBeat + tailSeconds;
    juce::AudioBuffer<float> buffer (1, (int) std::ceil (totalSeconds * sampleRate));
    buffer.clear();

    juce::Random random (0x7a5b1c); // fixed: the riff is the same on every run
    auto* samples = buffer.getWritePointer (0);
    constexpr double strumSeconds = 0.012;

    for (const auto& note : riff)
    {
        for (size_t string = 0; string < note.midiNotes.size(); ++string)
        {
            PluckedString pluck (sampleRate, frequencyOf (note.midiNotes[string]), random);

            const auto start = (int) std::lround ((note.beat * secondsPerBeat + (double) string * strumSeconds) * sampleRate);
            const auto dampAt = start + (int) std::lround (note.beats * secondsPerBeat * sampleRate);

            for (auto i = start; i < buffer.getNumSamples(); ++i)
            {
                if (i == dampAt)
                    pluck.damp();

                samples[i] += pluck.next();
            }
        }
    }

    const auto peak = buffer.getMagnitude (0, buffer.getNumSamples());

    if (peak > 0.0f)
        buffer.applyGain (0.5f / peak);

    return buffer;
}
} // namespace tarvik::render
