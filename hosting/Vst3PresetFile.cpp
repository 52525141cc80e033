// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vst3PresetFile.h"

#include <cstring>

namespace tarvik::host
{
namespace
{
// The preset file's fixed parts: 'VST3', a format version, the class ID in ASCII, the list's
// offset; then the list: 'List', a count, and per chunk its ID, offset and size.
constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
// Byte position of the header's 8-byte list offset: after 'VST3', the version and the 32-byte
// class ID. withMetaInfo rewrites it there.
constexpr juce::int64 listOffsetPosition = 4 + 4 + 32;
// One list entry is a 4-byte ID, an 8-byte offset and an 8-byte size.
constexpr juce::int64 listEntrySize = 4 + 8 + 8;

/** Calls the framework's VST3 extension of an instance, if it is a VST3. */
template <typename Function>
void withVst3Client (juce::AudioPluginInstance& plugin, Function&& function)
{
    // Only the VST3 visit is overridden, so for any other format the function is never called and
    // the caller's default result stands.
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (Function& f) : call (f) {}
        void visitVST3Client (const VST3Client& client) override { call (client); }
        Function& call;
    };

    Visitor visitor (function);
    plugin.getExtensions (visitor);
}

// Returns an empty string when fewer than four bytes remain, so every ID comparison on a truncated
// file fails.
juce::String fourCharacters (juce::MemoryInputStream& stream)
{
    char id[4] {};
    return stream.read (id, 4) == 4 ? juce::String (id, 4) : juce::String();
}
} // namespace

juce::MemoryBlock vst3PresetOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock preset;
    // If the instance is not a VST3, the lambda never runs and the empty block is returned.
    withVst3Client (plugin, [&] (const auto& client) { preset = client.getPreset(); });
    return preset;
}

bool applyVst3Preset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& presetFile)
{
    bool applied = false;
    withVst3Client (plugin, [&] (const auto& client) { applied = client.setPreset (presetFile); });
    return applied;
}

// Returns the first chunk with that ID, or null when none has it.
const PresetChunk* PresetFileLayout::find (const juce::String& id) const
{
    for (const auto& chunk : chunks)
        if (chunk.id == id)
            return &chunk;

    return nullptr;
}

std::optional<PresetFileLayout> readPresetFileLayout (const juce::MemoryBlock& presetFile)
{
    const auto fileSize = (juce::int64) presetFile.getSize();
    juce::MemoryInputStream stream (presetFile, false);

    if (fileSize < headerSize || fourCharacters (stream) != "VST3")
        return {};

    PresetFileLayout layout;
    // The version is skipped and not checked.
    stream.readInt(); // the format version
    char classId[32] {};
    stream.read (classId, 32);
    layout.classId = juce::String (classId, 32);
    layout.listOffset = stream.readInt64();

    // The list must start after the header and leave room for 'List' and its 4-byte count.
    if (layout.listOffset < headerSize || layout.listOffset > fileSize - 8)
        return {};

    stream.setPosition (layout.listOffset);

    if (fourCharacters (stream) != "List")
        return {};

    const auto count = (juce::int64) stream.readInt();

    // Bounds the count by the bytes after the list header: a 200-byte file with its list at 100
    // allows at most (200 - 100 - 8) / 20 = 4 entries. This stops a huge count from looping past
    // the data.
    if (count < 0 || count > (fileSize - layout.listOffset - 8) / listEntrySize)
        return {};

    for (juce::int64 i = 0; i < count; ++i)
    {
        PresetChunk chunk;
        chunk.id = fourCharacters (stream);
        chunk.offset = stream.readInt64();
        chunk.size = stream.readInt64();

        // Each chunk must lie between the header and the list. Size is compared with listOffset -
        // offset, so offset + size is never computed and cannot overflow.
        if (chunk.offset < headerSize || chunk.size < 0 || chunk.offset > layout.listOffset
            || chunk.size > layout.listOffset - chunk.offset)
            return {};

        layout.chunks.push_back (chunk);
    }

    return layout;
}

juce::MemoryBlock withMetaInfo (const juce::MemoryBlock& presetFile, const juce::String& xml)
{
    const auto layout = readPresetFileLayout (presetFile);

    // A file that already has an 'Info' chunk gives an empty block.
    if (! layout || layout->find ("Info") != nullptr)
        return {};

    juce::MemoryBlock result;
    juce::MemoryOutputStream out (result, false);

    // Everything before the old list stays; the XML takes the list's place and a new list follows.
    out.write (presetFile.getData(), (size_t) layout->listOffset);
    const auto infoOffset = out.getPosition();
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    const auto listOffset = out.getPosition();

    auto chunks = layout->chunks;
    // Old chunks keep their offsets, since the bytes before the old list are copied unchanged.
    // With the list at 1000 and 300 bytes of XML, Info gets offset 1000 and size 300, and the new
    // list starts at 1300.
    chunks.push_back ({ "Info", infoOffset, listOffset - infoOffset });

    out.write ("List", 4);
    out.writeInt ((int) chunks.size());

    for (const auto& chunk : chunks)
    {
        out.write (chunk.id.toRawUTF8(), 4);
        out.writeInt64 (chunk.offset);
        out.writeInt64 (chunk.size);
    }

    // Flushes so that result holds every byte before the header's list offset is patched in place,
    // little-endian like the stream's own writes.
    out.flush();
    auto* listOffsetField = static_cast<char*> (result.getData()) + listOffsetPosition;
    const auto littleEndianOffset = juce::ByteOrder::swapIfBigEndian ((juce::uint64) listOffset);
    std::memcpy (listOffsetField, &littleEndianOffset, sizeof (littleEndianOffset));
    return result;
}

juce::String presetMetaInfo (const juce::String& presetName, const juce::String& pluginName,
                             const juce::String& pluginCategory)
{
    juce::XmlElement info ("MetaInfo");

    const auto attribute = [&info] (const char* id, const juce::String& value)
    {
        auto* element = info.createNewChildElement ("Attr");
        element->setAttribute ("id", id);
        element->setAttribute ("value", value);
        element->setAttribute ("type", "string");
        element->setAttribute ("flags", "writeProtected");
    };

    attribute ("MediaType", "VstPreset");
    attribute ("PlugInName", pluginName);
    attribute ("PlugInCategory", pluginCategory);
    attribute ("Name", presetName);

    juce::XmlElement::TextFormat format;
    // Sets single LF line endings instead of the formatter's default.
    format.newLineChars = "\n";
    return info.toString (format);
}
} // namespace tarvik::host
