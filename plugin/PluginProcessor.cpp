// SPDX-License-Identifier: GPL-3.0-or-later
#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <array>
#include <cmath>

namespace
{
// Longest piece the chain processes at once. Longer host blocks are split; the stages are
// sample-sequential, so a split block sounds exactly like the whole one. The cap also bounds
// the stack the framework's gain stage takes per call.
constexpr int maximumPieceSize = 4096;

/** At some very high sample rates the single-precision 5 Hz design rounds one of its poles just
    past z = 1, and the filter then runs away. Pulling a1 toward zero by the few ulps needed puts
    the pole back inside; at ordinary rates the design is stable and left exactly as computed. */
void keepDcBlockerStable (juce::dsp::IIR::Coefficients<float>& coefficients) noexcept
{
    auto* k = coefficients.getRawCoefficients();
    auto& a1 = k[3];
    const auto a2 = k[4];

    while (1.0 + (double) a1 + (double) a2 < 0.0)
        a1 = std::nextafter (a1, 0.0f);
}

thread_local TarvikAudioProcessor* lastConstructed = nullptr;

float limitControl (float value) noexcept
{
    // A restored state may carry anything; the laws only see the knobs' own range.
    return std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
}
} // namespace

TarvikAudioProcessor::TarvikAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    outputGain.setRampDurationSeconds (0.0);
    inputHighPass.setCutoffFrequency (200.0f);
    inputHighPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    toneLowPass1.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    toneLowPass2.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    driveGain.setRampDurationSeconds (0.0);
    *dcBlocker.state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (48000.0, 5.0f);

    applyControls();
    takePublishedSettings();
    lastConstructed = this;
}

TarvikAudioProcessor::~TarvikAudioProcessor()
{
    if (lastConstructed == this)
        lastConstructed = nullptr;
}

TarvikAudioProcessor* TarvikAudioProcessor::lastConstructedOnThisThread() noexcept { return lastConstructed; }

const juce::String TarvikAudioProcessor::getName() const { return "Tarvik"; }

//==============================================================================
void TarvikAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto channels = getTotalNumOutputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate,
                                        (juce::uint32) juce::jmax (0, maximumExpectedSamplesPerBlock),
                                        (juce::uint32) channels };

    dryWetMixer.prepare (spec);
    dryWetMixer.setWetMixProportion (0.99f);
    bias.sampleRate.store ((float) sampleRate);
    *dcBlocker.state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, 5.0f);
    keepDcBlockerStable (*dcBlocker.state);
    driveGain.prepare (spec);
    dcBlocker.prepare (spec);
    outputGain.prepare (spec);
    inputHighPass.prepare (spec);
    toneLowPass1.prepare (spec);
    toneLowPass2.prepare (spec);

    preparedSampleRate = sampleRate;
    preparedChannels = channels;
    preparedBlockSize = juce::jlimit (0, maximumPieceSize, maximumExpectedSamplesPerBlock);
    dryCopy.setSize (juce::jmax (1, channels), juce::jmax (1, preparedBlockSize));

    // The tone cut-off may have been limited for the previous rate.
    takePublishedSettings();
}

void TarvikAudioProcessor::releaseResources() {}

void TarvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    blockBuffer = &buffer;

    if (! effectOn.load())
        return;

    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    takePublishedSettings();

    // One step per host block, whatever its size; a block with no samples takes one too.
    bias.stepWarmUp();

    if (preparedBlockSize == 0)
        return;

    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) numSamples);

    // Each piece gets its own check: the filters clean their memories at the end of a piece, so
    // a bad sample in an early piece does not reach the block's last sample.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto piece = block.getSubBlock ((size_t) start, (size_t) juce::jmin (preparedBlockSize, numSamples - start));
        processPiece (piece);
        recoverFromNonFiniteInput (piece);
    }
}

void TarvikAudioProcessor::recoverFromNonFiniteInput (juce::dsp::AudioBlock<float> block) noexcept
{
    // A NaN or infinity from upstream lodges in the filter memories and would keep every later
    // block NaN. Within one piece it reaches the piece's last sample, so that is all we check.
    bool finite = true;
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        finite = finite && std::isfinite (block.getSample ((int) channel, (int) block.getNumSamples() - 1));

    if (finite)
        return;

    // Silence what this block produced from the bad input rather than pass it on, and start
    // the next block from clean memories.
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
    {
        auto* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    inputHighPass.reset();
    dcBlocker.reset();
    toneLowPass1.reset();
    toneLowPass2.reset();
}

namespace
{
/** Channel pointers of a group of adjacent channels. */
template <size_t groupSize>
std::array<float*, groupSize> channelGroup (const juce::dsp::AudioBlock<float>& block, size_t firstChannel) noexcept
{
    std::array<float*, groupSize> pointers {};
    for (size_t c = 0; c < groupSize; ++c)
        pointers[c] = block.getChannelPointer (firstChannel + c);
    return pointers;
}

/** Runs filters over a block sample by sample, the channels of a group side by side, then snaps
    their tiny states to zero as their own block call does. */
template <size_t groupSize, typename... Filters>
void filterInterleaved (const juce::dsp::AudioBlock<float>& block, size_t firstChannel, Filters&... filters) noexcept
{
    const auto samples = channelGroup<groupSize> (block, firstChannel);

    for (size_t i = 0; i < block.getNumSamples(); ++i)
        for (size_t c = 0; c < groupSize; ++c)
        {
            auto y = samples[c][i];
            ((y = filters.processSample ((int) (firstChannel + c), y)), ...);
            samples[c][i] = y;
        }

    (filters.snapToZero(), ...);
}

template <typename... Filters>
void filterInterleaved (const juce::dsp::AudioBlock<float>& block, Filters&... filters) noexcept
{
    const auto numChannels = block.getNumChannels();

    for (size_t first = 0; first < numChannels; first += 2)
        if (numChannels - first >= 2)
            filterInterleaved<2> (block, first, filters...);
        else
            filterInterleaved<1> (block, first, filters...);
}
} // namespace

void TarvikAudioProcessor::processPiece (juce::dsp::AudioBlock<float> block) noexcept
{
    auto dry = juce::dsp::AudioBlock<float> (dryCopy)
                   .getSubsetChannelBlock (0, block.getNumChannels())
                   .getSubBlock (0, block.getNumSamples());

    // The dry copy is taken with its drive gain in one pass: the gain has no ramp, so this is
    // the same product as copying first and applying the gain after the high-pass.
    driveGain.process (juce::dsp::ProcessContextNonReplacing<float> (block, dry));

    // A first-order filter is a recurrence: run over a block on its own, every sample waits for
    // the one before. Run sample by sample with the channels side by side, the chains overlap.
    const juce::dsp::ProcessContextReplacing<float> context (block);
    filterInterleaved (block, inputHighPass);
    driveGain.process (context);
    bias.process (context);
    waveshaper.process (context);
    dcBlocker.process (context);
    dryWetMixer.pushDrySamples (dry);
    dryWetMixer.mixWetSamples (block);
    filterInterleaved (block, toneLowPass1, toneLowPass2);
    outputGain.process (context);
}

//==============================================================================
float TarvikAudioProcessor::driveGainForControl (float value) noexcept
{
    return juce::Decibels::decibelsToGain (limitControl (value) * 48.0f);
}

float TarvikAudioProcessor::toneCutoffForControl (float value) noexcept
{
    return limitControl (value) * 10000.0f + 1000.0f;
}

float TarvikAudioProcessor::levelGainForControl (float value) noexcept
{
    return juce::Decibels::decibelsToGain (juce::Decibels::gainToDecibels (limitControl (value)));
}

float TarvikAudioProcessor::maximumToneCutoff (double sampleRate) noexcept
{
    return (float) (0.45 * sampleRate);
}

void TarvikAudioProcessor::setDrive (float value)
{
    drive.store (value);
    published.driveGain.store (driveGainForControl (value));
}

void TarvikAudioProcessor::setTone (float value)
{
    tone.store (value);
    published.toneCutoff.store (toneCutoffForControl (value));
}

void TarvikAudioProcessor::setLevel (float value)
{
    level.store (value);
    published.outputGain.store (levelGainForControl (value));
}

void TarvikAudioProcessor::applyControls()
{
    published.outputGain.store (levelGainForControl (level.load()));
    published.toneCutoff.store (toneCutoffForControl (tone.load()));
    published.driveGain.store (driveGainForControl (drive.load()));
}

void TarvikAudioProcessor::takePublishedSettings() noexcept
{
    driveGain.setGainLinear (published.driveGain.load());
    outputGain.setGainLinear (published.outputGain.load());

    // Before the first preparation the filters run at the framework's default rate.
    const auto rate = preparedSampleRate > 0.0 ? preparedSampleRate : 44100.0;
    const auto cutoff = juce::jmin (published.toneCutoff.load(), maximumToneCutoff (rate));

    if (cutoff != toneLowPass1.getCutoffFrequency() || cutoff != toneLowPass2.getCutoffFrequency())
    {
        toneLowPass1.setCutoffFrequency (cutoff);
        toneLowPass2.setCutoffFrequency (cutoff);
    }
}

//==============================================================================
double TarvikAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TarvikAudioProcessor::acceptsMidi() const { return false; }
bool TarvikAudioProcessor::producesMidi() const { return false; }
bool TarvikAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TarvikAudioProcessor::createEditor() { return new TarvikProcessorEditor (*this); }
bool TarvikAudioProcessor::hasEditor() const { return true; }

int TarvikAudioProcessor::getNumPrograms() { return 1; }
int TarvikAudioProcessor::getCurrentProgram() { return 0; }
void TarvikAudioProcessor::setCurrentProgram (int) {}
const juce::String TarvikAudioProcessor::getProgramName (int) { return {}; }
void TarvikAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TarvikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateLock);
    juce::MemoryOutputStream stream (destData, true);
    stream.writeFloat (drive.load());
    stream.writeFloat (tone.load());
    stream.writeFloat (level.load());
    stream.writeFloat (effectOn.load() ? 1.0f : 0.0f);
}

void TarvikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateLock);

    // A negative count or a null pointer is read as an empty chunk, never as a huge one.
    const auto size = (data != nullptr && sizeInBytes > 0) ? (size_t) sizeInBytes : (size_t) 0;
    juce::MemoryInputStream stream (data, size, false);

    const auto newDrive = stream.readFloat();
    const auto newTone = stream.readFloat();
    const auto newLevel = stream.readFloat();
    const auto switchBits = (juce::uint32) stream.readInt();

    drive.store (newDrive);
    tone.store (newTone);
    level.store (newLevel);
    effectOn.store ((switchBits & 0x7fffffffu) != 0);

    applyControls();
}

//==============================================================================
bool TarvikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvikAudioProcessor();
}
