// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tarvik::render
{
/** The most frames a file of this many bytes is believed to hold, whatever its header says:
    several times what the densest codec (FLAC's constant frames, silence) packs into a byte,
    so real files never meet it and no decoder can make a render grow without limit. */
juce::int64 plausibleFrameLimit (juce::int64 fileBytes);

/** Audio decoded through libsndfile, its length found by decoding rather than taken from the
    header. */
struct DecodedAudio
{
    /** Reads float samples; its length is the frames that decode, up to the plausible limit.
        Null when the bytes are not usable audio. */
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 claimedFrames = -1; // the header's length; -1 when it gives none
    bool reachedLimit = false;      // decoding stopped at plausibleFrameLimit
    juce::String error;             // one line, when reader is null
};

/** Opens the stream as any format libsndfile reads (WAV, AIFF, FLAC, Ogg Vorbis and Opus, MP3
    and more), reads every block once up to the plausible limit to find where the audio ends,
    and rewinds. More than maxChannels channels are refused before any audio is decoded. */
DecodedAudio decodeAudio (std::unique_ptr<juce::InputStream>, int maxChannels = 2);

/** "m:ss.cc", or "h:mm:ss" from an hour on, as the renderer's notes give durations. */
juce::String formatDuration (juce::int64 frames, double sampleRate);

/** The one-line note when the audio that decodes differs from what the header claims, or
    the plausible limit cut it short; empty when they agree. */
juce::String lengthNote (const DecodedAudio&, juce::int64 fileBytes);
} // namespace tarvik::render
