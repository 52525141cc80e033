// SPDX-License-Identifier: GPL-3.0-or-later
// tarvik-moduleinfo <Tarvik.vst3>
//
// Writes the bundle's Contents/Resources/moduleinfo.json (the VST 3 module info, read by hosts
// to scan a module without loading it) from what the built module's factory reports when it is
// loaded as a host loads it. The snapshots already in Contents/Resources/Snapshots are listed
// with the audio module class.
#include "Vst3PluginCompatibility.h"

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

#include <iostream>

using namespace Steinberg;

namespace
{
// Carries the one-line reason that main prints before exiting with status 1. Every check in this
// file reports through it.
struct Failure
{
    juce::String message;
};

/** A write-only stream that collects what the plug-in writes; lives on the stack. */
class CollectingStream : public IBStream
{
public:
    // Everything the plug-in writes, appended in order. tell reports its length as the current
    // position.
    std::string bytes;

    // Only writing is needed, since getCompatibilityJSON just emits into the stream, so read and
    // seek answer kNotImplemented.
    tresult PLUGIN_API read (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // A null buffer or a negative count is refused before anything is appended.
        if (buffer == nullptr || numBytes < 0)
            return kInvalidArgument;
        bytes.append (static_cast<const char*> (buffer), (size_t) numBytes);
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64, int32, int64*) override { return kNotImplemented; }
    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = (int64) bytes.size();
        return kResultOk;
    }
    // Answers no interface to any query, so the plug-in can only use this object as a plain
    // IBStream.
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // Reference counting does nothing and returns 1, because the stream is a stack object in
    // compatibilityOf and no release may delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** The module opened and entered for the object's lifetime. */
class Module
{
public:
    explicit Module (const juce::File& binary)
    {
        // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the module's symbols
        // out of later lookups by other libraries.
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw Failure { "cannot load " + binary.getFullPathName() + ": " + juce::String (dlerror()) };

        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));

        // Short-circuit order matters here. ModuleEntry runs only once both symbols are found, and
        // GetPluginFactory runs only after ModuleEntry reports success.
        if (entry == nullptr || getFactory == nullptr || ! entry (handle) || (factory = getFactory()) == nullptr)
            throw Failure { "the module " + binary.getFullPathName() + " gives no factory" };
    }

    // Teardown runs in reverse order: the factory reference is released before ModuleExit, and
    // dlclose comes last because the factory's code lives in the loaded object.
    ~Module()
    {
        if (factory != nullptr)
            factory->release();
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
            exit();
        dlclose (handle);
    }

    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};

// Produces the 16-byte class ID as 32 uppercase hex digits with no separators (group size 0). This
// same form is used in the JSON and in snapshot file names.
juce::String classIdText (const TUID id)
{
    return juce::String::toHexString (id, 16, 0).toUpperCase();
}

// Expands the factory's flag word into one named boolean per known flag.
juce::var flagsOf (int32 flags)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("Unicode", (flags & PFactoryInfo::kUnicode) != 0);
    object->setProperty ("Classes Discardable", (flags & PFactoryInfo::kClassesDiscardable) != 0);
    object->setProperty ("Component Non Discardable", (flags & PFactoryInfo::kComponentNonDiscardable) != 0);
    return object;
}

// Lists the snapshot images present in the bundle, at scale 1 and scale 2. For an ID X it checks
// Contents/Resources/Snapshots/X_snapshot.png and X_snapshot_2.0x.png, and stores the paths
// relative to the bundle. Missing files are simply left out, so the array may be empty.
juce::var snapshotsOf (const juce::String& classId, const juce::File& bundle)
{
    juce::Array<juce::var> snapshots;

    for (const auto& [suffix, scale] : { std::pair { "", 1.0 }, std::pair { "_2.0x", 2.0 } })
    {
        const auto path = "Contents/Resources/Snapshots/" + classId + "_snapshot" + suffix + ".png";

        if (bundle.getChildFile (path).existsAsFile())
        {
            auto* snapshot = new juce::DynamicObject();
            snapshot->setProperty ("Scale Factor", scale);
            snapshot->setProperty ("Path", path);
            snapshots.add (snapshot);
        }
    }

    return snapshots;
}

// Instantiates the compatibility class and has it write its JSON into a CollectingStream. The
// object is released before parsing, so only the collected bytes outlive it. Any result other than
// a parsed JSON array throws.
juce::var compatibilityOf (IPluginFactory& factory, const TUID classId)
{
    void* object = nullptr;

    if (factory.createInstance (classId, IPluginCompatibility::iid.toTUID(), &object) != kResultOk || object == nullptr)
        throw Failure { "the compatibility class gives no object" };

    auto* compatibility = static_cast<IPluginCompatibility*> (object);
    CollectingStream stream;
    const auto result = compatibility->getCompatibilityJSON (&stream);
    compatibility->release();

    juce::var list;
    if (result != kResultOk || juce::JSON::parse (juce::String (stream.bytes), list).failed() || ! list.isArray())
        throw Failure { "the compatibility class gives no list" };

    return list;
}

juce::var moduleInfo (const juce::File& bundle, IPluginFactory& factory)
{
    PFactoryInfo factoryInfo {};
    if (factory.getFactoryInfo (&factoryInfo) != kResultOk)
        throw Failure { "the factory gives no factory info" };

    IPluginFactory2* factory2 = nullptr;
    // By the plug-in interface convention, a successful queryInterface adds a reference. It is
    // balanced by the release after the class loop.
    if (factory.queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)) != kResultOk || factory2 == nullptr)
        throw Failure { "the factory has no IPluginFactory2" };

    auto* info = new juce::DynamicObject();
    // The var takes ownership of the DynamicObject at once. The raw pointer `info` stays valid
    // while `result` lives and is filled in at the end.
    juce::var result (info);
    juce::Array<juce::var> classes;
    // Stays an empty array when no class has the compatibility category, so the key is always
    // written.
    juce::var compatibility = juce::Array<juce::var>();
    juce::String moduleVersion;

    for (int32 i = 0; i < factory2->countClasses(); ++i)
    {
        PClassInfo2 classInfo {};
        // One unreadable class aborts the whole run rather than producing a partial list.
        if (factory2->getClassInfo2 (i, &classInfo) != kResultOk)
            throw Failure { "the factory gives no class info for class " + juce::String (i) };

        const auto id = classIdText (classInfo.cid);
        const juce::String category (classInfo.category);

        auto* entry = new juce::DynamicObject();
        entry->setProperty ("CID", id);
        entry->setProperty ("Category", category);
        entry->setProperty ("Name", juce::String (classInfo.name));
        entry->setProperty ("Vendor", juce::String (classInfo.vendor));
        entry->setProperty ("Version", juce::String (classInfo.version));
        entry->setProperty ("SDKVersion", juce::String (classInfo.sdkVersion));
        juce::Array<juce::var> subCategories;
        // Sub-categories arrive as one '|'-separated string. For example, "Fx|Distortion" becomes
        // ["Fx", "Distortion"].
        for (const auto& s : juce::StringArray::fromTokens (classInfo.subCategories, "|", ""))
            subCategories.add (s);
        entry->setProperty ("Sub Categories", subCategories);
        entry->setProperty ("Class Flags", (int) classInfo.classFlags);
        entry->setProperty ("Cardinality", (int) classInfo.cardinality);

        // Only the audio module class gets its snapshots listed and sets the module version. With
        // several such classes the last one's version wins; with none, the version stays empty.
        if (category == "Audio Module Class")
        {
            entry->setProperty ("Snapshots", snapshotsOf (id, bundle));
            moduleVersion = classInfo.version;
        }
        else
        {
            entry->setProperty ("Snapshots", juce::Array<juce::var>());
        }

        if (category == tarvik::vst3::pluginCompatibilityClass)
            compatibility = compatibilityOf (factory, classInfo.cid);

        classes.add (entry);
    }

    factory2->release();

    auto* factoryEntry = new juce::DynamicObject();
    factoryEntry->setProperty ("Vendor", juce::String (factoryInfo.vendor));
    factoryEntry->setProperty ("URL", juce::String (factoryInfo.url));
    factoryEntry->setProperty ("E-Mail", juce::String (factoryInfo.email));
    factoryEntry->setProperty ("Flags", flagsOf (factoryInfo.flags));

    // The module name is the bundle's file name without its extension; Tarvik.vst3 gives "Tarvik".
    info->setProperty ("Name", bundle.getFileNameWithoutExtension());
    info->setProperty ("Version", moduleVersion);
    info->setProperty ("Factory Info", factoryEntry);
    info->setProperty ("Compatibility", compatibility);
    info->setProperty ("Classes", classes);
    return result;
}
} // namespace

// Exit status is 2 for wrong usage, 1 for any Failure, and 0 once the JSON is written.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tarvik-moduleinfo <Tarvik.vst3>\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    try
    {
        // Searches Contents recursively for .so files and loads the first one found. A bundle with
        // none is refused.
        const auto binaries = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
        if (binaries.isEmpty())
            throw Failure { "no Linux binary in " + bundle.getFullPathName() };

        juce::var info;
        {
            // The inner scope unloads the module as soon as the info is built, before the file is
            // written. The info holds only framework values built from copied strings.
            Module module (binaries[0]);
            info = moduleInfo (bundle, *module.factory);
        }

        const auto file = bundle.getChildFile ("Contents/Resources/moduleinfo.json");
        const auto text = juce::JSON::toString (info) + "\n";

        // Creates the Resources folder if needed, then replaces the whole file with the JSON text
        // plus a trailing newline.
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText (text))
            throw Failure { "cannot write " + file.getFullPathName() };
    }
    catch (const Failure& failure)
    {
        std::cerr << "tarvik-moduleinfo: " << failure.message << "\n";
        return 1;
    }

    return 0;
}
