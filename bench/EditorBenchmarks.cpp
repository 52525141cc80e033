// SPDX-License-Identifier: GPL-3.0-or-later
// The editor: opening it with the pictures still to decode and with them cached, the memory the
// decoded pictures take, and one knob turn.
#include "Benchmarks.h"
#include "PictureDecoding.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <malloc.h>
#include <set>

namespace tarvik::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** Opens the editor as a host does, and closes it as the framework does. */
struct OpenEditor
{
    explicit OpenEditor (TarvikAudioProcessor& p) : processor (p), editor (p.createEditorIfNeeded()) {}

    ~OpenEditor()
    {
        processor.editorBeingDeleted (editor.get());
    }

    TarvikAudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TarvikAudioProcessor& sharedProcessor()
{
    static TarvikAudioProcessor processor;
    return processor;
}

/** The panel's children of one type, bottom to top. */
template <typename Child>
std::vector<Child*> panelChildren (juce::AudioProcessorEditor& editor)
{
    std::vector<Child*> found;
    if (auto* panel = editor.getChildComponent (0))
        for (auto* child : panel->getChildren())
            if (auto* c = dynamic_cast<Child*> (child))
                found.push_back (c);
    return found;
}

/** Bytes of pixels behind every picture the panel holds, each shared picture counted once. */
size_t decodedPictureBytes (juce::AudioProcessorEditor& editor)
{
    std::set<juce::ImagePixelData*> seen;
    size_t bytes = 0;

    const auto count = [&] (const juce::Image& image)
    {
        if (image.isValid() && seen.insert (image.getPixelData()).second)
        {
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            bytes += (size_t) data.lineStride * (size_t) data.height;
        }
    };

    for (auto* background : panelChildren<FloorImage> (editor))
        count (background->image);

    for (auto* face : panelChildren<EffectBaseImage> (editor))
    {
        count (face->onImage);
        count (face->offImage);
    }

    for (auto* slider : panelChildren<juce::Slider> (editor))
        if (auto* knob = dynamic_cast<KnobImage*> (&slider->getLookAndFeel()))
            for (const auto& frame : knob->frames)
                count (frame);

    return bytes;
}

size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void firstOpenBenchmark (benchmark::State& state)
{
    auto& processor = sharedProcessor();
    size_t pictureBytes = 0, heapGrowth = 0;

    for (auto _ : state)
    {
        // Nothing holds the pictures now, so this empties the cache and the open decodes all.
        juce::ImageCache::releaseUnusedImages();
        const auto heapBefore = heapInUse();

        const auto start = Clock::now();
        OpenEditor open (processor);
        state.SetIterationTime (secondsSince (start));

        heapGrowth = heapInUse() - heapBefore;
        pictureBytes = decodedPictureBytes (*open.editor);
    }

    state.counters["decoded_picture_bytes"] = (double) pictureBytes;
    state.counters["heap_growth_bytes"] = (double) heapGrowth;
}

void reopenBenchmark (benchmark::State& state)
{
    auto& processor = sharedProcessor();
    { OpenEditor warm (processor); }

    for (auto _ : state)
    {
        const auto start = Clock::now();
        OpenEditor open (processor);
        state.SetIterationTime (secondsSince (start));
    }
}

void knobTurnBenchmark (benchmark::State& state)
{
    auto& processor = sharedProcessor();
    OpenEditor open (processor);
    auto* drive = panelChildren<juce::Slider> (*open.editor).at (0);

    // Far enough apart that every turn picks another frame and another readout.
    const double values[] { 0.3, 0.7 };
    size_t turn = 0;

    for (auto _ : state)
        drive->setValue (values[turn++ & 1], juce::sendNotificationSync);
}
} // namespace

double timeFirstEditorOpenMs()
{
    auto& processor = sharedProcessor();
    const auto start = Clock::now();
    OpenEditor open (processor);
    return 1000.0 * secondsSince (start);
}

double timeFirstEditorOpenDecodingOnOneThreadMs()
{
    auto& processor = sharedProcessor();
    const auto start = Clock::now();
    std::vector<juce::Image> held;
    for (const auto& picture : embeddedPictures())
        held.push_back (juce::ImageCache::getFromMemory (picture.data, (int) picture.size));
    OpenEditor open (processor);
    return 1000.0 * secondsSince (start);
}

bool picturesCached()
{
    // A lookup that misses leaves the cache as it is; one that hits would renew the picture.
    for (const auto& picture : embeddedPictures())
        if (juce::ImageCache::getFromHashCode ((juce::int64) (juce::pointer_sized_int) picture.data).isValid())
            return true;
    return false;
}

double timeEditorOpenAfterCacheRetentionMs()
{
    auto& processor = sharedProcessor();
    { OpenEditor first (processor); }

    // The cache drops a picture nobody holds on its first two-second sweep after the picture's
    // five-second retention time; wait for that on the message loop, as a host's would run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (imageCacheRetentionMs + 2500);
    if (picturesCached())
        return -1.0;

    const auto start = Clock::now();
    OpenEditor open (processor);
    return 1000.0 * secondsSince (start);
}

void registerEditorBenchmarks (int repetitions)
{
    repeated (benchmark::RegisterBenchmark (editorFirstOpenName, firstOpenBenchmark), repetitions)
        ->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);
    repeated (benchmark::RegisterBenchmark (editorReopenName, reopenBenchmark), repetitions)
        ->UseManualTime()->MinTime (0.2)->Unit (benchmark::kMillisecond);
    repeated (benchmark::RegisterBenchmark (knobTurnName, knobTurnBenchmark), repetitions)
        ->MinTime (0.2)->Unit (benchmark::kMicrosecond);
}
} // namespace tarvik::bench
