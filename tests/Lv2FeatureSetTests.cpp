// SPDX-License-Identifier: GPL-3.0-or-later
// The built LV2 module in a small host of our own, given the feature sets real hosts give (none
// at all, no options, 8-byte integers, no block-length bound, unconnected event ports, blocks
// longer than announced, single samples), and its knob ports against its saved state. Each run
// is compared with a run through the full feature set that the framework's client asks for, and
// none of them may make run allocate. No framework here, so the sanitizer builds run it as it
// is (without the allocation count, which replaces the allocator).
#include "Lv2Ports.h"

#if TARVIK_COUNTS_ALLOCATIONS
#include "AllocationCounter.h"
#endif

#include <gtest/gtest.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace tarvik::lv2;

struct UridMap
{
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<UridMap*> (handle)->uris;
        return uris.emplace (uri, (LV2_URID) uris.size() + 1).first->second;
    }

    LV2_URID operator() (const char* uri) { return map (this, uri); }

    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map feature { this, map };
};

const LV2_Descriptor& descriptor()
{
    static const LV2_Descriptor* const loaded = []() -> const LV2_Descriptor* {
        for (const auto& entry : std::filesystem::directory_iterator (TARVIK_LV2_BUNDLE))
            if (entry.path().extension() == ".so")
                if (auto* module = dlopen (entry.path().c_str(), RTLD_NOW | RTLD_LOCAL))
                    if (auto* entryPoint = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (module, "lv2_descriptor")))
                        return entryPoint (0);
        return nullptr;
    }();

    if (loaded == nullptr)
        throw std::runtime_error ("no LV2 module in " TARVIK_LV2_BUNDLE);
    return *loaded;
}

/** How the host is made up. */
struct HostSetup
{
    bool map = true;
    bool options = true;
    bool bounded = true;
    int64_t maxBlock = 512;
    uint32_t optionSize = 4;    // 4 or 8 (Audacity writes 8-byte atom:Int), or a bad size
    const char* optionType = LV2_ATOM__Int;
    bool eventPorts = true;
    std::vector<uint32_t> blocks { 512 };   // repeated until the input is used up
};

constexpr uint32_t rate = 48000;
constexpr uint32_t frames = 12000;

std::vector<float> testInput (int channel)
{
    std::vector<float> input (frames);
    for (uint32_t i = 0; i < frames; ++i)
        input[i] = 0.3f * std::sin ((float) i * (0.031f + 0.007f * (float) channel)) + 0.05f * std::sin ((float) i * 0.4f);
    return input;
}

/** One instance in the host; the knob values go to its ports before each run. */
class HostedInstance
{
public:
    explicit HostedInstance (const HostSetup& setupIn) : setup (setupIn)
    {
        optionValue.resize (2, 0);
        std::memcpy (optionValue.data(), &setup.maxBlock, std::min<size_t> (sizeof (int64_t), setup.optionSize));
        const LV2_Options_Option option { LV2_OPTIONS_INSTANCE, 0, uris (LV2_BUF_SIZE__maxBlockLength), setup.optionSize,
                                          uris (setup.optionType), optionValue.data() };
        options = { option, { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        optionsFeature.data = options.data();

        if (setup.map)
            features.push_back (&mapFeature);
        if (setup.options)
            features.push_back (&optionsFeature);
        if (setup.bounded)
            features.push_back (&boundedFeature);
        features.push_back (nullptr);

        handle = descriptor().instantiate (&descriptor(), rate, TARVIK_LV2_BUNDLE, setup.map || setup.options || setup.bounded ? features.data() : nullptr);
        if (handle == nullptr)
            return;

        for (size_t k = 0; k < knobPorts.size(); ++k)
            descriptor().connect_port (handle, knobPorts[k].index, &knobs[k]);
        descriptor().connect_port (handle, latency, &latencyValue);
        descriptor().connect_port (handle, enabled, &enabledValue);
        descriptor().connect_port (handle, eventsIn, setup.eventPorts ? eventInput.data() : nullptr);
        descriptor().connect_port (handle, eventsOut, setup.eventPorts ? eventOutput.data() : nullptr);
        descriptor().activate (handle);
    }

    ~HostedInstance()
    {
        if (handle != nullptr)
        {
            descriptor().deactivate (handle);
            descriptor().cleanup (handle);
        }
    }

    /** The test input through the instance, in the setup's blocks; each block gets buffers of
        exactly its size, so a write past them is the sanitizer's to see. */
    std::vector<std::vector<float>> play()
    {
        const std::vector<std::vector<float>> input { testInput (0), testInput (1) };
        std::vector<std::vector<float>> output (2, std::vector<float> (frames));

        for (uint32_t start = 0, b = 0; start < frames; ++b)
        {
            const auto length = std::min (setup.blocks[b % setup.blocks.size()], frames - start);
            std::vector<std::vector<float>> in { { input[0].begin() + start, input[0].begin() + start + length },
                                                 { input[1].begin() + start, input[1].begin() + start + length } };
            std::vector<std::vector<float>> out (2, std::vector<float> (length));
            std::vector<float> empty (1);
            auto pointer = [&] (std::vector<float>& v) { return v.empty() ? empty.data() : v.data(); };

            descriptor().connect_port (handle, audioIn1, pointer (in[0]));
            descriptor().connect_port (handle, audioIn2, pointer (in[1]));
            descriptor().connect_port (handle, audioOut1, pointer (out[0]));
            descriptor().connect_port (handle, audioOut2, pointer (out[1]));

            auto* sequenceIn = reinterpret_cast<LV2_Atom_Sequence*> (eventInput.data());
            sequenceIn->atom = { sizeof (LV2_Atom_Sequence_Body), uris (LV2_ATOM__Sequence) };
            sequenceIn->body = { 0, 0 };
            auto* sequenceOut = reinterpret_cast<LV2_Atom*> (eventOutput.data());
            *sequenceOut = { (uint32_t) (eventOutput.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), uris (LV2_ATOM__Chunk) };

            runCounted (length);

            for (int c = 0; c < 2; ++c)
                std::copy (out[(size_t) c].begin(), out[(size_t) c].end(), output[(size_t) c].begin() + start);
            start += length;
        }

        return output;
    }

    /** Runs one block, counting what it allocates where the allocator is ours to watch. */
    void runCounted (uint32_t length)
    {
#if TARVIK_COUNTS_ALLOCATIONS
        tarvik::test::AllocationCounter counter;
        descriptor().run (handle, length);
        allocationsInRun += counter.count();
#else
        descriptor().run (handle, length);
#endif
    }

    /** The plug-in's saved state: its properties by key. */
    std::map<LV2_URID, std::string> save()
    {
        std::map<LV2_URID, std::string> saved;
        auto* state = static_cast<const LV2_State_Interface*> (descriptor().extension_data (LV2_STATE__interface));
        state->save (handle, [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
            (*static_cast<std::map<LV2_URID, std::string>*> (h))[key] = std::string (static_cast<const char*> (value), size);
            return (LV2_State_Status) LV2_STATE_SUCCESS;
        }, &saved, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved;
    }

    void restore (std::map<LV2_URID, std::string>& saved)
    {
        restoring = &saved;
        auto* state = static_cast<const LV2_State_Interface*> (descriptor().extension_data (LV2_STATE__interface));
        state->restore (handle, [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void* {
            auto& self = *static_cast<HostedInstance*> (h);
            const auto found = self.restoring->find (key);
            if (found == self.restoring->end())
                return nullptr;
            *size = found->second.size();
            *type = self.uris (LV2_ATOM__String);
            *flags = LV2_STATE_IS_POD;
            return found->second.data();
        }, this, 0, nullptr);
    }

    HostSetup setup;
    UridMap uris;
    LV2_Handle handle = nullptr;
    long allocationsInRun = 0;
    std::array<float, knobPorts.size()> knobs { 0.5f, 0.5f, 0.5f, 1.0f };

private:
    std::vector<int64_t> optionValue;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &uris.feature };
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    std::vector<const LV2_Feature*> features;
    std::vector<uint64_t> eventInput = std::vector<uint64_t> (2048);
    std::vector<uint64_t> eventOutput = std::vector<uint64_t> (4096);
    float latencyValue = 0.0f, enabledValue = 1.0f;
    std::map<LV2_URID, std::string>* restoring = nullptr;
};

/** The same input through a host that gives everything, in the given blocks. */
std::vector<std::vector<float>> reference (std::vector<uint32_t> blocks, std::array<float, 4> knobs = { 0.5f, 0.5f, 0.5f, 1.0f })
{
    HostSetup full;
    full.blocks = blocks;
    full.maxBlock = *std::max_element (blocks.begin(), blocks.end());
    HostedInstance instance (full);
    instance.knobs = knobs;
    return instance.play();
}

struct FeatureCase
{
    const char* name;
    HostSetup setup;
    std::vector<uint32_t> equivalentBlocks;   // the blocks of a full-featured run that sounds the same
};

std::vector<FeatureCase> featureCases()
{
    const auto with = [] (auto change) { HostSetup s; change (s); return s; };
    return {
        { "everything", with ([] (HostSetup&) {}), { 512 } },
        { "no_features_at_all", with ([] (HostSetup& s) { s.map = s.options = s.bounded = false; }), { 512 } },
        { "no_options", with ([] (HostSetup& s) { s.options = false; }), { 512 } },
        { "eight_byte_int_options", with ([] (HostSetup& s) { s.optionSize = 8; }), { 512 } },
        { "long_options", with ([] (HostSetup& s) { s.optionSize = 8; s.optionType = LV2_ATOM__Long; }), { 512 } },
        { "two_byte_options_read_as_absent", with ([] (HostSetup& s) { s.optionSize = 2; }), { 512 } },
        { "no_bounded_block_length", with ([] (HostSetup& s) { s.bounded = false; }), { 512 } },
        { "unconnected_event_ports", with ([] (HostSetup& s) { s.eventPorts = false; }), { 512 } },
        { "maximum_zero", with ([] (HostSetup& s) { s.maxBlock = 0; }), { 512 } },
        { "maximum_two_to_the_31_minus_1", with ([] (HostSetup& s) { s.maxBlock = 2147483647; }), { 512 } },
        { "maximum_of_the_largest_long", with ([] (HostSetup& s) { s.optionSize = 8; s.optionType = LV2_ATOM__Long; s.maxBlock = INT64_MAX; }), { 512 } },
        { "blocks_of_one", with ([] (HostSetup& s) { s.blocks = { 1 }; }), { 1 } },
        { "blocks_longer_than_announced_run_in_pieces", with ([] (HostSetup& s) { s.maxBlock = 256; s.blocks = { 1000 }; }), { 256, 256, 256, 232 } },
        { "maximum_of_one", with ([] (HostSetup& s) { s.maxBlock = 1; s.blocks = { 64 }; }), { 1 } },
        { "empty_blocks_between", with ([] (HostSetup& s) { s.blocks = { 512, 0 }; }), { 512, 0 } },
    };
}

class Lv2FeatureSets : public ::testing::TestWithParam<FeatureCase>
{
};
} // namespace

TEST_P (Lv2FeatureSets, InstantiateAndPlayAsWithEveryFeature)
{
    const auto& c = GetParam();
    HostedInstance instance (c.setup);
    ASSERT_NE (instance.handle, nullptr);

    const auto played = instance.play();
    EXPECT_EQ (instance.allocationsInRun, 0);
    const auto expected = reference (c.equivalentBlocks);

    for (size_t channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (std::abs (played[channel][frames / 2]), 0.0f);
        for (uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ (played[channel][i], expected[channel][i]) << "channel " << channel << ", frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Hosts, Lv2FeatureSets, ::testing::ValuesIn (featureCases()),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST (Lv2KnobPorts, SoundAsTheSameKnobsSetThroughTheSavedState)
{
    const std::array<float, 4> knobs { 0.8f, 0.3f, 0.7f, 1.0f };

    // Set by port, then saved and restored into an instance whose ports hold the defaults:
    // the restored state stands (its ports are the host's view of it, not a change).
    HostedInstance byPort ({});
    byPort.knobs = knobs;
    const auto portSound = byPort.play();
    auto saved = byPort.save();

    HostedInstance restored ({});
    restored.restore (saved);
    EXPECT_EQ (restored.play(), portSound);

    // Ports moved after a restore win, as any later change does.
    HostedInstance moved ({});
    moved.restore (saved);
    moved.knobs = { 0.2f, 0.9f, 0.4f, 1.0f };
    EXPECT_EQ (moved.play(), reference ({ 512 }, moved.knobs));
}

TEST (Lv2KnobPorts, TheFootswitchPortPassesTheAudioThroughUntouched)
{
    HostedInstance off ({});
    off.knobs[3] = 0.0f;
    const auto played = off.play();
    EXPECT_EQ (played[0], testInput (0));
    EXPECT_EQ (played[1], testInput (1));
}

TEST (Lv2KnobPorts, ValuesOutsideTheirRangeAreHeldToIt)
{
    HostedInstance wild ({});
    wild.knobs = { 7.0f, -3.0f, std::nanf (""), 1.0f };
    // NaN leaves the level where it was (0.5); the others are limited to the knobs' range.
    EXPECT_EQ (wild.play(), reference ({ 512 }, { 1.0f, 0.0f, 0.5f, 1.0f }));
}

TEST (Lv2KnobPorts, TurningThemAllocatesNothingInRun)
{
#if ! TARVIK_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "the allocator belongs to the sanitizer in this build";
#else
    // The counter sees what the module allocates, though it was loaded with dlopen.
    long instantiating = 0;
    {
        tarvik::test::AllocationCounter counter;
        auto* handle = descriptor().instantiate (&descriptor(), rate, TARVIK_LV2_BUNDLE, nullptr);
        instantiating = counter.count();
        ASSERT_NE (handle, nullptr);
        descriptor().cleanup (handle);
    }
    EXPECT_GT (instantiating, 0);

    HostedInstance instance ({});
    const std::array<float, 4> turns[] { { 0.9f, 0.1f, 0.6f, 1.0f }, { 0.2f, 0.8f, 0.3f, 0.0f }, { 0.5f, 0.5f, 0.5f, 1.0f } };
    for (const auto& knobs : turns)
    {
        instance.knobs = knobs;
        instance.play();
    }
    EXPECT_EQ (instance.allocationsInRun, 0);
#endif
}
