// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a built VST3 module as a host does, checks its factory's classes, runs a table of
// signals through its processor in several block sizes and saves its state. Built for Windows
// (run under Wine), for arm64 Linux (run under qemu-user) and natively, so that
// scripts/test-windows.sh and scripts/test-arm64.sh can compare what the modules produce on the
// same blocks. Prints its checks; exits non-zero on any failure.
//
//   tarvik_vst3_module_probe <module binary> <output folder> [<editor screenshot.ppm>]
//
// writes <signal>-<block size>.f32 (the output, interleaved float32), state.bin and factory.txt
// (every field of the factory's and its classes' information); on Windows,
// with a third argument, it also opens the editor in a window (which needs a display) and
// saves a screenshot of it.
#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#define INIT_CLASS_IID // this file defines the interface IDs that the probe uses
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/gui/iplugview.h>

#ifdef _WIN32
 #include "EditorWindow.h"
#endif

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
using ClassId = std::array<unsigned char, 16>;

// On Windows the SDK lays a class ID out as a COM GUID (the first 32-bit and the next two 16-bit
// fields little-endian), so the factory's bytes differ from Linux's for the same ID.
ClassId asPlatformLayout (ClassId id)
{
#ifdef _WIN32
    // Reverses bytes 0 to 3 and swaps 4 with 5 and 6 with 7, leaving the last eight: an ID
    // starting a b c d e f g h reads d c b a f e h g; elsewhere the ID is returned unchanged.
    return { id[3], id[2], id[1], id[0], id[5], id[4], id[7], id[6],
             id[8], id[9], id[10], id[11], id[12], id[13], id[14], id[15] };
#else
    return id;
#endif
}

// A class the factory must report: checkFactory compares category against the class's category
// string and id against its cid.
struct ExpectedClass
{
    const char* category;
    ClassId id; // as the Linux module hands it out
};

// Order matters: checkFactory compares class i with entry i, main creates entry 0 as the
// component, and entry 1 is the controller used for the editor.
const ExpectedClass expectedClasses[] {
    { "Audio Module Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 } },
    { "Component Controller Class", { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 } },
    { "Plugin Compatibility Class", { 0xAB, 0xCD, 0xEF, 0x01, 0xC0, 0xDE, 0xF0, 0x0D, 0x4D, 0x61, 0x6E, 0x75, 0x41, 0x77, 0x68, 0x67 } },
};

constexpr double sampleRate = 48000.0;
// 4800 samples is a tenth of a second at 48 kHz.
constexpr int signalLength = 4800;
// 1 and 64 divide 4800, while 441 leaves a last block of 390 samples and 512 one of 192, so ragged
// final blocks are covered.
constexpr int blockSizes[] { 1, 64, 441, 512 };
// Announced in setupProcessing, so it must be at least the largest block size.
constexpr int maxBlockSize = 512;

// A test input as a pure function of sample index and channel, so every build feeds identical
// samples.
struct Signal
{
    const char* name;
    float (*sample) (int index, int channel);
};

// sine440 offsets the phase by 0.3 radians per channel so left and right differ; fullScale flips
// sign every 24 samples, a 48-sample square wave, 1 kHz at 48 kHz.
const Signal signals[] {
    { "silence", [] (int, int) { return 0.0f; } },
    { "impulse", [] (int i, int) { return i == 0 ? 1.0f : 0.0f; } },
    { "sine440", [] (int i, int c) { return 0.5f * (float) std::sin (2.0 * 3.14159265358979323846 * 440.0 * i / sampleRate + c * 0.3); } },
    { "noise", [] (int i, int c) {
          // An integer hash of index and channel, combined as i * 2 + c, so each channel gets its
          // own sequence.
          uint32_t x = (uint32_t) (i * 2 + c) * 2654435761u;
          x ^= x >> 15;
          x *= 2246822519u;
          x ^= x >> 13;
          // Dividing by 2^32 maps the hash to about 0 to 1, which is then scaled and shifted to
          // about -0.8 to 0.8.
          return (float) x / 4294967296.0f * 1.6f - 0.8f; } },
    { "fullScale", [] (int i, int) { return (i / 24) % 2 == 0 ? 1.0f : -1.0f; } },
};

// Count of failed checks, which main turns into the exit status.
int failures = 0;

// Prints each check as it happens, so the output shows which passed; a failure never stops the
// run.
void check (bool ok, const std::string& what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    failures += ok ? 0 : 1;
}

/** What a host hands the plug-in to save its state into. */
class MemoryStream : public IBStream
{
public:
    // Everything written, in order; main saves it as state.bin.
    std::vector<char> bytes;

    // Only getState is called on this stream, so reading and seeking are refused.
    tresult PLUGIN_API read (void*, int32, int32*) override { return kNotImplemented; }
    // Appends numBytes from buffer and reports all of them written when a count pointer is given.
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        bytes.insert (bytes.end(), static_cast<char*> (buffer), static_cast<char*> (buffer) + numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64, int32, int64*) override { return kNotImplemented; }
    // As writes only append, the position is always the current size.
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = (int64) bytes.size();
        return kResultOk;
    }
    // Offers no other interface, setting object to null.
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }  // lives on the stack
    // Like addRef, a constant count: nothing is ever freed through it.
    uint32 PLUGIN_API release() override { return 1; }
};

// False when the file can't be opened, the write is short or closing fails; the file is closed
// even after a short write.
bool writeFile (const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite (data, 1, size, file) == size;
    return std::fclose (file) == 0 && ok;
}

// Checks the vendor, the class count, and each class's category, name and ID against the table.
void checkFactory (IPluginFactory& factory)
{
    PFactoryInfo info {};
    check (factory.getFactoryInfo (&info) == kResultOk && std::strcmp (info.vendor, "Quillfen") == 0,
           "the factory names the vendor");

    const int32 count = factory.countClasses();
    check (count == (int32) std::size (expectedClasses), "the factory has " + std::to_string (count) + " classes, 3 expected");

    // Bounded by both counts so a factory with more classes than the table never indexes past it;
    // the count mismatch is already reported.
    for (int32 i = 0; i < count && i < (int32) std::size (expectedClasses); ++i)
    {
        PClassInfo classInfo {};
        const auto& expected = expectedClasses[i];
        // The return is not checked; classInfo starts zeroed, so a failed call leaves empty
        // strings that fail the comparison.
        factory.getClassInfo (i, &classInfo);
        check (std::strcmp (classInfo.category, expected.category) == 0 && std::strcmp (classInfo.name, "Tarvik") == 0,
               std::string ("class ") + std::to_string (i) + ": \"" + classInfo.category + "\" \"" + classInfo.name + "\"");
        // The table holds IDs in the Linux layout; comparing against the platform layout lets one
        // table serve both builds, and the message notes when the layouts differ.
        check (std::memcmp (classInfo.cid, asPlatformLayout (expected.id).data(), 16) == 0,
               std::string ("  its ID is the Linux module's") + (asPlatformLayout (expected.id) != expected.id ? ", laid out as a COM GUID" : ""));
    }
}

// Two uppercase hex digits a byte, e.g. 10 gives "0A"; digits holds the pair plus the terminator
// snprintf writes.
std::string hex (const char* bytes, size_t size)
{
    std::string text;
    char digits[3];
    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf (digits, sizeof digits, "%02X", (unsigned char) bytes[i]);
        text += digits;
    }
    return text;
}

// Keeps UTF-16 units below 0x80 as ASCII and writes '?' for each other unit, so a surrogate pair
// becomes two question marks.
std::string narrow (const char16* text)
{
    std::string result;
    for (; *text != 0; ++text)
        result += *text < 0x80 ? (char) *text : '?';
    return result;
}

/** Everything the factory tells a host about itself and its classes, one field a line, so that
    two builds' factories can be compared as text. */
std::string describeFactory (IPluginFactory& factory)
{
    std::string text;
    const auto line = [&text] (const std::string& field, const std::string& value) { text += field + ": " + value + "\n"; };

    PFactoryInfo info {};
    factory.getFactoryInfo (&info);
    line ("vendor", info.vendor);
    line ("url", info.url);
    line ("email", info.email);
    line ("flags", std::to_string (info.flags));

    // Each successful queryInterface adds a reference, released at the end; a failed one leaves
    // the pointer null and its line reads "no".
    IPluginFactory2* factory2 = nullptr;
    IPluginFactory3* factory3 = nullptr;
    factory.queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));
    factory.queryInterface (IPluginFactory3::iid, reinterpret_cast<void**> (&factory3));
    line ("IPluginFactory2", factory2 != nullptr ? "yes" : "no");
    line ("IPluginFactory3", factory3 != nullptr ? "yes" : "no");

    // Lists every class the factory reports, not just those in the table, so extra classes show up
    // when two files are compared.
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        const std::string prefix = "class " + std::to_string (i) + " ";
        PClassInfo classInfo {};
        factory.getClassInfo (i, &classInfo);
        line (prefix + "cid", hex (classInfo.cid, sizeof classInfo.cid));
        line (prefix + "cardinality", std::to_string (classInfo.cardinality));
        line (prefix + "category", classInfo.category);
        line (prefix + "name", classInfo.name);

        PClassInfo2 classInfo2 {};
        // The PClassInfo2 lines appear only when the interface exists and the call succeeds, so
        // builds that differ here produce files with different lines.
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &classInfo2) == kResultOk)
        {
            line (prefix + "classFlags", std::to_string (classInfo2.classFlags));
            line (prefix + "subCategories", classInfo2.subCategories);
            line (prefix + "vendor", classInfo2.vendor);
            line (prefix + "version", classInfo2.version);
            line (prefix + "sdkVersion", classInfo2.sdkVersion);
        }

        PClassInfoW classInfoW {};
        if (factory3 != nullptr && factory3->getClassInfoUnicode (i, &classInfoW) == kResultOk)
        {
            line (prefix + "name (UTF-16)", narrow (classInfoW.name));
            line (prefix + "vendor (UTF-16)", narrow (classInfoW.vendor));
            line (prefix + "version (UTF-16)", narrow (classInfoW.version));
            line (prefix + "sdkVersion (UTF-16)", narrow (classInfoW.sdkVersion));
        }
    }

    if (factory2 != nullptr)
        factory2->release();
    if (factory3 != nullptr)
        factory3->release();
    return text;
}

/** Runs every signal in every block size through a fresh activation; writes the outputs. */
void processSignals (IComponent& component, IAudioProcessor& processor, const std::string& folder)
{
    // Bus and processing setup happen once; each signal and block size then runs through its own
    // activation.
    check (component.getBusCount (kAudio, kInput) == 1 && component.getBusCount (kAudio, kOutput) == 1,
           "one audio input bus and one output bus");

    check (component.activateBus (kAudio, kInput, 0, true) == kResultOk
               && component.activateBus (kAudio, kOutput, 0, true) == kResultOk,
           "both buses activated");
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    // The same stereo arrangement is passed for the one input bus and the one output bus.
    check (processor.setBusArrangements (&stereo, 1, &stereo, 1) == kResultTrue, "stereo in, stereo out accepted");
    // Realtime mode, 32-bit float samples, at most maxBlockSize samples a block, at sampleRate.
    ProcessSetup setup { kRealtime, kSample32, maxBlockSize, sampleRate };
    check (processor.setupProcessing (setup) == kResultOk, "processing set up at 48 kHz, 512-sample blocks");

    for (const auto& signal : signals)
    {
        for (const int blockSize : blockSizes)
        {
            // Each signal and block size gets its own activate, process, deactivate cycle.
            component.setActive (true);
            processor.setProcessing (true);

            std::vector<float> input[2], output[2];
            for (int c = 0; c < 2; ++c)
            {
                input[c].resize (signalLength);
                // Output starts zeroed, so samples the processor leaves unwritten read as 0.
                output[c].assign (signalLength, 0.0f);
                for (int i = 0; i < signalLength; ++i)
                    input[c][(size_t) i] = signal.sample (i, c);
            }

            bool processed = true;
            // Each block points into the whole-signal buffers at start, so the output fills in
            // place; with 441 the blocks start at 0, 441, … 4410 and the last has 4800 − 4410 =
            // 390 samples.
            for (int start = 0; start < signalLength; start += blockSize)
            {
                const int n = std::min (blockSize, signalLength - start);
                float* in[2] { input[0].data() + start, input[1].data() + start };
                float* out[2] { output[0].data() + start, output[1].data() + start };
                AudioBusBuffers inputBus {}, outputBus {};
                inputBus.numChannels = outputBus.numChannels = 2;
                inputBus.channelBuffers32 = in;
                outputBus.channelBuffers32 = out;

                // Zero-initialised, so no parameter changes, events or process context are passed,
                // only audio.
                ProcessData data {};
                data.processMode = kRealtime;
                data.symbolicSampleSize = kSample32;
                data.numSamples = n;
                data.numInputs = data.numOutputs = 1;
                data.inputs = &inputBus;
                data.outputs = &outputBus;
                // Once a block fails, the && short-circuits and process is not called for the rest
                // of that run; the output keeps zeros there.
                processed = processed && processor.process (data) == kResultOk;
            }

            processor.setProcessing (false);
            component.setActive (false);

            // Left then right for each sample: 9600 floats, 38400 bytes per file.
            std::vector<float> interleaved;
            for (int i = 0; i < signalLength; ++i)
                for (int c = 0; c < 2; ++c)
                    interleaved.push_back (output[c][(size_t) i]);

            // For example sine440-441.f32, one file per signal and block size.
            const std::string name = std::string (signal.name) + "-" + std::to_string (blockSize) + ".f32";
            // Fails if any block failed or the file could not be written.
            check (processed && writeFile (folder + "/" + name, interleaved.data(), interleaved.size() * sizeof (float)),
                   "processed " + name);
        }
    }
}

#ifdef _WIN32
using Module = HMODULE;
Module openModule (const char* path) { return LoadLibraryA (path); }
void* symbol (Module module, const char* name) { return reinterpret_cast<void*> (GetProcAddress (module, name)); }
void closeModule (Module module) { FreeLibrary (module); }
// Calls InitDll only when ExitDll is exported too, and succeeds only if InitDll returns true.
bool enterModule (Module module)
{
    auto entry = reinterpret_cast<bool (*)()> (symbol (module, "InitDll"));
    return entry != nullptr && symbol (module, "ExitDll") != nullptr && entry();
}
bool exitModule (Module module) { return reinterpret_cast<bool (*)()> (symbol (module, "ExitDll"))(); }
#else
using Module = void*;
// RTLD_NOW resolves every symbol at load, so unresolved ones make openModule fail; RTLD_LOCAL
// keeps the module's symbols out of lookups by modules loaded later.
Module openModule (const char* path) { return dlopen (path, RTLD_NOW | RTLD_LOCAL); }
void* symbol (Module module, const char* name) { return dlsym (module, name); }
void closeModule (Module module) { dlclose (module); }
bool enterModule (Module module)
{
    // ModuleEntry takes the module handle; as on Windows, both entry and exit exports must exist
    // before the entry is called.
    auto entry = reinterpret_cast<bool (*) (void*)> (symbol (module, "ModuleEntry"));
    return entry != nullptr && symbol (module, "ModuleExit") != nullptr && entry (module);
}
bool exitModule (Module module) { return reinterpret_cast<bool (*)()> (symbol (module, "ModuleExit"))(); }
#endif
} // namespace

// Exit status 2 for bad arguments, 1 when the module won't load or any check failed, 0 otherwise.
int main (int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf (stderr, "usage: %s <module binary> <output folder> [<editor screenshot.ppm>]\n", argv[0]);
        return 2;
    }

    const Module module = openModule (argv[1]);
    check (module != nullptr, "the module loads");
    if (module == nullptr)
        return 1;

    check (enterModule (module), "the module's entry point succeeds");
    // Looked up only after the entry point has run; a missing export gives a null factory and a
    // failed check.
    auto getFactory = reinterpret_cast<IPluginFactory* (PLUGIN_API*) ()> (symbol (module, "GetPluginFactory"));
    IPluginFactory* factory = getFactory != nullptr ? getFactory() : nullptr;
    check (factory != nullptr, "GetPluginFactory gives a factory");

    if (factory != nullptr)
    {
        checkFactory (*factory);
        const std::string description = describeFactory (*factory);
        check (writeFile (std::string (argv[2]) + "/factory.txt", description.data(), description.size()),
               "the factory's description saved");

        void* object = nullptr;
        // createInstance takes the class ID as its raw 16 bytes in the platform's layout; its
        // return value is ignored and the object pointer checked instead.
        const ClassId componentId = asPlatformLayout (expectedClasses[0].id);
        factory->createInstance (reinterpret_cast<FIDString> (componentId.data()), IComponent::iid, &object);
        auto* component = static_cast<IComponent*> (object);
        // Initialised without a host context.
        check (component != nullptr && component->initialize (nullptr) == kResultOk, "the audio module initialises");

        if (component != nullptr)
        {
            IAudioProcessor* processor = nullptr;
            // The processor interface adds a reference, released right after processing.
            component->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
            check (processor != nullptr, "it is an audio processor");

            if (processor != nullptr)
            {
                processSignals (*component, *processor, argv[2]);
                processor->release();
            }

            MemoryStream state;
            // An empty state counts as a failure even when getState returns kResultOk; the file is
            // written only when both hold.
            const bool saved = component->getState (&state) == kResultOk && ! state.bytes.empty()
                            && writeFile (std::string (argv[2]) + "/state.bin", state.bytes.data(), state.bytes.size());
            check (saved, "state saved (" + std::to_string (state.bytes.size()) + " bytes)");

#ifdef _WIN32
            // The editor is opened only on Windows and only when a screenshot path is given.
            if (argc == 4)
            {
                const ClassId controllerId = asPlatformLayout (expectedClasses[1].id);
                const EditorShot shot = openEditorAndCapture (*factory, *component, reinterpret_cast<FIDString> (controllerId.data()));
                check (shot.viewCreated && shot.hwndSupported, "the controller creates an editor view that takes an HWND");
                check (shot.attached, "the editor opens in our window (" + std::to_string (shot.width) + "x"
                                          + std::to_string (shot.height) + ")");
                size_t differentFromFirst = 0;
                // Counts pixels from the second on whose colour differs from the first pixel's;
                // rgb holds 3 bytes a pixel.
                for (size_t i = 3; i + 2 < shot.rgb.size(); i += 3)
                    differentFromFirst += shot.rgb[i] != shot.rgb[0] || shot.rgb[i + 1] != shot.rgb[1] || shot.rgb[i + 2] != shot.rgb[2];
                // More than a tenth of the pixels must differ: a 400 × 300 shot has 120000 pixels
                // and needs over 12000.
                check (shot.captured && differentFromFirst > shot.rgb.size() / 3 / 10,
                       "the screenshot is not blank (" + std::to_string (differentFromFirst) + " pixels differ from the first)");
                check (writePpm (argv[3], shot), "screenshot saved");
            }
#endif
            // terminate comes before release, undoing initialize while the object still exists.
            component->terminate();
            component->release();
        }

        // release returns the remaining count; 0 means no other reference to the factory is left
        // once the component has been released.
        check (factory->release() == 0, "releasing the factory drops its last reference");
    }

    // The exit point runs only after every plug-in object has been released, and the module is
    // unloaded last.
    check (exitModule (module), "the module's exit point succeeds");
    closeModule (module);
    std::printf ("%s\n", failures == 0 ? "all checks passed" : "some checks FAILED");
    return failures == 0 ? 0 : 1;
}
