// The texture section: the texture table that maps each pattern id of the
// object to its number in the texture list.
#include <cstdlib>

#include "qim/print_message.h"
#include "qim/qim_object.h"
#include "qim/qim_text.h"
#include "qim/texture_hook.h"
#include "qim/texture_list.h"

void (*TextureHookProbe)(int32_t textureNumber, int32_t textureFlag) = nullptr;

void TextureHook(int32_t textureNumber, int32_t textureFlag)
{
    if (TextureHookProbe != nullptr)
        TextureHookProbe(textureNumber, textureFlag);
}

namespace {

// A table that a QIV file cannot hold (its bytes past the 32-bit offsets) is
// treated like one that could not be allocated.
constexpr int64_t kMaxTextureTableSize = (int64_t(INT32_MAX) - 128) / 4;

void SkipTokens(StreamFile& text, int32_t count)
{
    char skipped[QimTokenSize];
    for (int32_t i = 0; i < count; i++)
        ReadToken(text, skipped);
}

// Reads the values of one entry of the section. Gives true for a PATTERNID
// entry (its id in id, which keeps its value when the text is no number) and
// for NAME (its name token in name); the values of the other keywords are
// skipped, and a token that is no keyword is skipped alone.
enum TextureEntryKind { OtherEntry, NameEntry, PatternEntry };

TextureEntryKind ReadTextureEntry(StreamFile& text, const char* keyword, char name[QimTokenSize], int32_t& id)
{
    if (IsWholeToken(keyword, "NAME")) {
        ReadToken(text, name);
        return NameEntry;
    }
    if (IsWholeToken(keyword, "PATTERNID")) {
        ReadInt(text, id);
        return PatternEntry;
    }
    if (IsWholeToken(keyword, "TEXTURENUM") || IsWholeToken(keyword, "TEXTURETYPE"))
        SkipTokens(text, 1);
    else if (IsWholeToken(keyword, "OFFSET"))
        SkipTokens(text, 2);
    return OtherEntry;
}

} // namespace

// section := name { "TEXTURENUM" token | "NAME" name | "PATTERNID" int
//                  | "OFFSET" token token | "TEXTURETYPE" token | token } "ZZZZ"
// (keywords in any case)
int32_t QimObject::ReadTextureSection(int32_t textureFlag)
{
    if (textureSection < 0)
        return kNoTextureSection;
    char keyword[QimTokenSize];
    char name[QimTokenSize];

    // First pass: the table size (the largest pattern id + 1; negative ids
    // raise nothing) and the number of PATTERNID entries.
    qimText.Seek(textureSection, 0);
    int64_t size = 0;
    int32_t patterns = 0;
    int32_t id = -1;
    while (ReadListToken(qimText, keyword, 1)) {
        if (ReadTextureEntry(qimText, keyword, name, id) != PatternEntry)
            continue;
        if (patterns < INT32_MAX)
            patterns++;
        if (int64_t(id) + 1 > size)
            size = int64_t(id) + 1;
    }
    if (QimTextError != 0)
        return kTextureSectionCut;

    // No texture sets means no textures per set.
    header->texturesPerSet = header->textureSetCount != 0 ? patterns / header->textureSetCount : 0;
    if (size > kMaxTextureTableSize) {
        PrintMessage("Can not allocate memory for texture!");
        return kTextureTableNoMemory;
    }
    // Zero-filled, so an id that no entry names holds texture number 0; one
    // entry's room at least, so that an empty table is still a table. The
    // size word is set only with the table, so it never counts entries of a
    // table that does not exist.
    auto* table = static_cast<int32_t*>(std::calloc(size > 0 ? size_t(size) : 1, sizeof(int32_t)));
    if (table == nullptr) {
        PrintMessage("Can not allocate memory for texture!");
        return kTextureTableNoMemory;
    }
    header->textureTable = table;
    header->textureTableSize = int32_t(size);

    // Second pass: each PATTERNID takes the texture of the last NAME before
    // it; one before any NAME has no texture (-1). A negative id names no
    // entry and is passed over.
    qimText.Seek(textureSection, 0);
    int32_t current = -1;
    id = -1;
    while (ReadListToken(qimText, keyword, 1)) {
        TextureEntryKind kind = ReadTextureEntry(qimText, keyword, name, id);
        if (kind == NameEntry) {
            current = FindTexture(name);
        } else if (kind == PatternEntry && id >= 0 && id < size) {
            table[id] = current;
            if (current != -1)
                TextureHook(current, textureFlag);
        }
    }
    return kTextureTableBuilt;
}
