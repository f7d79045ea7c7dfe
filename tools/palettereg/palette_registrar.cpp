#include "tools/palettereg/palette_registrar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/file_name.h"
#include "common/handle_file.h"
#include "common/pending_file.h"
#include "common/tool_support.h"
#include "qim/texture_list.h"
#include "tools/palettereg/image_decoders.h"

PaletteNode* PaletteListHead = nullptr;
PaletteNode* PaletteListTail = nullptr;
int32_t PaletteCount = 0;
int32_t* PaletteHandle = nullptr;
int32_t PaletteHandleCount = 0;

namespace {

const char kBanner[] = "\nSwatchLedger v1.0 by Dravik\n";

const char* const kUsage[] = {
    "Usage: SwatchLedger texlistfile [option]",
    "where:",
    "texlistfile   --> Texture list file (output from ImageLedger) or image file",
    "options:",
    "-s            --> Input is an image file (LBM,PCX,GIF) not texture list file",
    "-dtexdir      --> Location of texture files (Default is current directory)",
    "-opallistfile --> pallistfile is output file (Default is palette.lst)",
    nullptr,
};

const char kDefaultList[] = "PALETTE.LST";

// Beside the palette list, its palettes by a hash of their entries: each
// hash to the palettes that give it, with their numbers, in list order, so
// the first equal one found there is the first equal one of the list, and a
// search compares only palettes that hash alike instead of walking the
// list. AppendPaletteNode and FreePaletteList keep it.
using PaletteBucket = std::vector<std::pair<int32_t, const Palette*>>;
std::unordered_map<uint64_t, PaletteBucket> PaletteIndex;

// FNV-1a over the entries.
uint64_t PaletteHash(const Palette* p)
{
    uint64_t h = 0xCBF29CE484222325u;
    for (uint32_t entry : p->entries)
        h = (h ^ entry) * 0x100000001B3u;
    return h;
}
constexpr int kPathSize = 240;

struct ImageKind {
    const char* extension;
    int32_t type;
    int32_t (*decode)(ImageFile&);
};

const ImageKind kImageKinds[] = {
    {"GIF", kImageGif, DecodeGif},
    {"LBM", kImageLbm, DecodeLbm},
    {"PCX", kImagePcx, DecodePcx},
    {"BMP", kImageBmp, DecodeBmp},
    {"TGA", kImageTga, DecodeTga},
};

const ImageKind* KindOf(int32_t type)
{
    for (const ImageKind& k : kImageKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

// True when all n bytes came.
bool ReadExact(HandleFile& file, void* out, int32_t n)
{
    return file.Read(out, n) == n;
}

// A list that could not be read is one that does not open; one that ends
// early is damaged.
[[noreturn]] void ListDamaged(const HandleFile& file, const char* format, const char* name)
{
    if (file.ReadFailed())
        Fatal("Can not open %s!\n", name);
    Fatal(format, name);
}

// Reads the palette list of earlier runs. Its per-texture numbers are not
// kept: every run numbers its textures anew. A list that ends early cannot be
// trusted, and writing over it would lose its palettes, so that is fatal.
void ReadOldList(const char* name)
{
    HandleFile file;
    if (file.OpenRead(name) == 0) {
        // A list that exists but does not open is not a missing one.
        if (RegularFileExists(name))
            Fatal("Can not open %s!\n", name);
        return;
    }
    int32_t n = file.ReadInt();
    if (file.ShortRead() || n < 0)
        ListDamaged(file, "Palette list %s is damaged!\n", name);
    uint8_t skip[4096];
    for (int64_t left = int64_t(n) * 4; left > 0;) {
        int32_t k = left < int64_t(sizeof skip) ? int32_t(left) : int32_t(sizeof skip);
        if (!ReadExact(file, skip, k))
            ListDamaged(file, "Palette list %s is damaged!\n", name);
        left -= k;
    }
    int32_t p = file.ReadInt();
    if (file.ShortRead() || p < 0)
        ListDamaged(file, "Palette list %s is damaged!\n", name);
    for (int32_t i = 0; i < p; i++) {
        auto* palette = static_cast<Palette*>(std::calloc(1, sizeof(Palette)));
        if (palette == nullptr)
            Fatal("Can not allocate palette memory!\n");
        auto* node = static_cast<PaletteNode*>(std::calloc(1, sizeof(PaletteNode)));
        if (node == nullptr)
            Fatal("Can not allocate palette structure!\n");
        uint8_t bytes[kPaletteRecordBytes];
        if (!ReadExact(file, bytes, kPaletteRecordBytes))
            ListDamaged(file, "Palette list %s is damaged!\n", name);
        for (int e = 0; e < kPaletteEntries; e++)
            palette->entries[e] = GetLE32(bytes + 4 * e);
        node->palette = palette;
        AppendPaletteNode(node);
    }
}

// Walks the texture list in file order, so palettes are numbered in the
// order the list names their textures.
void RegisterTextureList(HandleFile& file, const char* listName, const char* prefix)
{
    int32_t n;
    if (!ReadTextureListCount(file, n))
        ListDamaged(file, "Texture list %s is damaged!\n", listName);
    PaletteHandle = static_cast<int32_t*>(std::calloc(n > 0 ? size_t(n) : 1, sizeof(int32_t)));
    if (PaletteHandle == nullptr)
        Fatal("Can not allocate palette handle memory!\n");
    PaletteHandleCount = n;

    // A record outside the table, and a list cut before its -1, are
    // reported as the converter reports them; the records read whole are
    // registered all the same.
    ReadTextureRecords(file, listName, n, [prefix](const TextureListRecord& record) {
        char name[kTextureNameSize + 1];
        std::memcpy(name, record.name, kTextureNameSize);
        name[kTextureNameSize] = '\0';
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s%s", prefix, name);
        RegisterPalette(path, record.index);
    });
    if (file.ReadFailed())
        Fatal("Can not open %s!\n", listName);
}

// One little-endian word of the list; the handle gathers the words into
// large writes, so the list is never held whole a second time.
bool WriteWord(HandleFile& file, uint32_t value)
{
    uint8_t bytes[4];
    PutLE32(bytes, value);
    return file.Write(bytes, 4) == 4;
}

// The new list goes to a temporary file beside the old one and is renamed
// over it only when it is complete, so a failed run, a crash or a full disk
// leaves the old list as it was. It keeps the old list's mode. A list of
// more than 2 GB could not be read back (its reader counts in 32 bits), so
// it is refused before anything is made. listFile is the list as it was
// found, name as typed (for the messages).
void WriteList(const std::string& listFile, const char* name, int32_t n)
{
    int64_t size = 8 + 4 * int64_t(n) + int64_t(sizeof(Palette)) * PaletteCount;
    if (size > INT32_MAX)
        Fatal("Can not open %s!\n", name);
    PendingFile pending;
    if (!pending.Create(listFile.c_str()))
        Fatal("Can not open %s!\n", name);
    HandleFile file;
    bool written = pending.Open(file, 1) && WriteWord(file, uint32_t(n));
    for (int32_t i = 0; written && i < n; i++)
        written = WriteWord(file, uint32_t(PaletteHandle[i]));
    written = written && WriteWord(file, uint32_t(PaletteCount));
    for (PaletteNode* node = PaletteListHead; written && node; node = node->next)
        for (uint32_t entry : node->palette->entries)
            written = written && WriteWord(file, entry);
    if (!pending.Commit(file, written))
        Fatal("Can not write %s!\n", name);
}

}  // namespace

int32_t ComparePalettes(const uint32_t* a, const uint32_t* b, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (a[i] != b[i])
            return 0;
    return 1;
}

int32_t FindPalette(const Palette* p)
{
    auto bucket = PaletteIndex.find(PaletteHash(p));
    if (bucket == PaletteIndex.end())
        return -1;
    for (const auto& [number, stored] : bucket->second)
        if (ComparePalettes(stored->entries, p->entries, kPaletteEntries))
            return number;
    return -1;
}

void AppendPaletteNode(PaletteNode* node)
{
    try {
        PaletteIndex[PaletteHash(node->palette)].emplace_back(PaletteCount, node->palette);
    } catch (const std::bad_alloc&) {
        Fatal("Can not allocate palette memory!\n");
    }
    node->next = nullptr;
    if (PaletteListTail)
        PaletteListTail->next = node;
    else
        PaletteListHead = node;
    PaletteListTail = node;
    PaletteCount++;
}

void FreePaletteList()
{
    while (PaletteListHead) {
        PaletteNode* next = PaletteListHead->next;
        std::free(PaletteListHead->palette);
        std::free(PaletteListHead);
        PaletteListHead = next;
    }
    PaletteListTail = nullptr;
    PaletteCount = 0;
    PaletteIndex.clear();
}

int32_t ImageTypeOf(const char* path)
{
    int offset = TypeNameOffset(path);
    if (offset < 0)
        return kImageNotSupported;
    for (const ImageKind& k : kImageKinds)
        if (::strncasecmp(path + offset, k.extension, 3) == 0)
            return k.type;
    return kImageNotSupported;
}

void RegisterPalette(const char* path, int32_t textureIndex)
{
    ImageFile& image = TheImage;
    if (image.Load(path) != 1) {
        std::printf("---- Warning! Can not open file %s!\n", path);
        return;
    }
    image.type = ImageTypeOf(path);
    const ImageKind* kind = KindOf(image.type);
    if (kind == nullptr) {
        image.Close();
        std::printf("--- Warning! Image (%s) type is not supported!\n", path);
        return;
    }
    // A read error is not the end of the file: the image could not be read.
    if (image.ReadAll() != image.remaining) {
        image.Close();
        std::printf("---- Warning! Can not open file %s!\n", path);
        return;
    }
    int32_t result = kind->decode(image);
    image.Close();
    if (result != kImageOk)
        Fatal("Error reading file %s!\n", path);
    std::free(image.pixels);
    image.pixels = nullptr;
    // TGA, 24-bit BMP and GIF without a color table: nothing to register.
    if (image.palette == nullptr) {
        std::printf("--- Warning! Image (%s) has no palette!\n", path);
        return;
    }

    auto* palette = static_cast<Palette*>(std::calloc(1, sizeof(Palette)));
    if (palette == nullptr)
        Fatal("Can not allocate palette for storage!\n");
    for (int e = 0; e < kPaletteEntries; e++) {
        const uint8_t* rgb = image.palette + 3 * e;
        palette->entries[e] = uint32_t(rgb[0]) | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]) << 16 | 0xFF000000u;
    }
    std::free(image.palette);
    image.palette = nullptr;

    int32_t number = FindPalette(palette);
    if (number >= 0) {
        std::free(palette);
    } else {
        auto* node = static_cast<PaletteNode*>(std::calloc(1, sizeof(PaletteNode)));
        if (node == nullptr)
            Fatal("Can not allocate palette memory for file %s!\n", path);
        node->palette = palette;
        number = PaletteCount;
        AppendPaletteNode(node);
    }
    if (PaletteHandle) {
        std::printf("Processing File %s -- Palette Used #%d\n", path, number);
        PaletteHandle[textureIndex] = number;
    }
}

int PaletteRegistrarMain(int argc, char** argv)
{
    std::printf("%s\n", kBanner);
    if (argc < 2) {
        PrintLines(kUsage);
        return 1;
    }
    char input[kFileNameSize], output[kFileNameSize], prefix[kFileNameSize];
    CopyName(input, sizeof input, argv[1]);
    const char* o = FindOption(argc, argv, 2, 'o', true);
    CopyName(output, sizeof output, o ? o : kDefaultList);
    const char* d = FindOption(argc, argv, 2, 'd', true);
    CopyName(prefix, sizeof prefix, d ? d : "");
    bool single = FindOption(argc, argv, 2, 's', true) != nullptr;

    // The list is read, changed and replaced under the name it was read from
    // (found in its folder ignoring case), and no other run may change it in
    // between. Whether it can be replaced is known before anything is read.
    std::string outFile;
    ListLock lock;
    lock.Lock(output, outFile);
    if (!CanReplace(outFile.c_str(), true))
        Fatal("Can not open %s!\n", output);
    const char refusal[] = "Can not open %s: it is the input file!\n";
    if (SameFile(input, outFile.c_str()))
        Fatal(refusal, output);
    ReadOldList(output);
    ProtectOutput(outFile.c_str(), refusal, output);

    HandleFile file;
    if (file.OpenRead(input) == 0)
        Fatal("Can not open %s!\n", input);
    // With -s there is no table, and the list numbers no texture (N = 0).
    if (single)
        RegisterPalette(input, 0);
    else
        RegisterTextureList(file, input, prefix);
    file.Close(0);

    WriteList(outFile, output, PaletteHandleCount);

    std::free(PaletteHandle);
    PaletteHandle = nullptr;
    PaletteHandleCount = 0;
    FreePaletteList();
    std::fflush(stdout);
    return 0;
}
