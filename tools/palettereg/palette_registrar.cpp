#include "tools/palettereg/palette_registrar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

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

// Reads the palette list of earlier runs. Its per-texture numbers are not
// kept: every run numbers its textures anew. A list that ends early cannot be
// trusted, and writing over it would lose its palettes, so that is fatal.
void ReadOldList(const char* name)
{
    HandleFile file;
    if (file.OpenRead(name) == 0)
        return;
    int32_t n = file.ReadInt();
    if (file.ShortRead() || n < 0)
        Fatal("Palette list %s is damaged!\n", name);
    uint8_t skip[4096];
    for (int64_t left = int64_t(n) * 4; left > 0;) {
        int32_t k = left < int64_t(sizeof skip) ? int32_t(left) : int32_t(sizeof skip);
        if (!ReadExact(file, skip, k))
            Fatal("Palette list %s is damaged!\n", name);
        left -= k;
    }
    int32_t p = file.ReadInt();
    if (file.ShortRead() || p < 0)
        Fatal("Palette list %s is damaged!\n", name);
    for (int32_t i = 0; i < p; i++) {
        auto* palette = static_cast<Palette*>(std::calloc(1, sizeof(Palette)));
        if (palette == nullptr)
            Fatal("Can not allocate palette memory!\n");
        auto* node = static_cast<PaletteNode*>(std::calloc(1, sizeof(PaletteNode)));
        if (node == nullptr)
            Fatal("Can not allocate palette structure!\n");
        uint8_t bytes[kPaletteRecordBytes];
        if (!ReadExact(file, bytes, kPaletteRecordBytes))
            Fatal("Palette list %s is damaged!\n", name);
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
        Fatal("Texture list %s is damaged!\n", listName);
    PaletteHandle = static_cast<int32_t*>(std::calloc(n > 0 ? size_t(n) : 1, sizeof(int32_t)));
    if (PaletteHandle == nullptr)
        Fatal("Can not allocate palette handle memory!\n");
    PaletteHandleCount = n;

    TextureListRecord record;
    int32_t got;
    while ((got = ReadTextureListRecord(file, record)) == kTextureRecordRead) {
        char name[kTextureNameSize + 1];
        std::memcpy(name, record.name, kTextureNameSize);
        name[kTextureNameSize] = '\0';
        char path[kPathSize];
        std::snprintf(path, sizeof path, "%s%s", prefix, name);
        // The number of a record outside the table has no place to go.
        if (record.index < 0 || record.index >= n) {
            std::printf("--- Warning! Texture %s has index %d outside the list!\n", path, record.index);
            continue;
        }
        RegisterPalette(path, record.index);
    }
    // Without its end mark the list may have lost records, and the palette
    // list written from it would number too few textures.
    if (got == kTextureListCut)
        Fatal("Texture list %s is damaged!\n", listName);
}

// The new list goes to a temporary file beside the old one and is renamed
// over it only when it is complete, so a failed run, a crash or a full disk
// leaves the old list as it was. It keeps the old list's mode. listFile is
// the list as it was found, name as typed (for the messages).
void WriteList(const std::string& listFile, const char* name, const std::string& bytes)
{
    PendingFile pending;
    if (!pending.Create(listFile.c_str()))
        Fatal("Can not open %s!\n", name);
    HandleFile file;
    bool written = pending.Open(file, 1) && file.Write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
    if (!pending.Commit(file, written))
        Fatal("Can not write %s!\n", name);
}

std::string ListBytes(int32_t n)
{
    std::string out;
    AppendLE32(out, uint32_t(n));
    for (int32_t i = 0; i < n; i++)
        AppendLE32(out, uint32_t(PaletteHandle[i]));
    AppendLE32(out, uint32_t(PaletteCount));
    for (PaletteNode* node = PaletteListHead; node; node = node->next)
        for (uint32_t entry : node->palette->entries)
            AppendLE32(out, entry);
    return out;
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
    int32_t number = 0;
    for (PaletteNode* node = PaletteListHead; node; node = node->next, number++)
        if (ComparePalettes(node->palette->entries, p->entries, kPaletteEntries))
            return number;
    return -1;
}

void AppendPaletteNode(PaletteNode* node)
{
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
    image.ReadAll();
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
    std::string outFile = ResolveReadName(output);
    ListLock lock;
    lock.Lock(outFile.c_str());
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

    WriteList(outFile, output, ListBytes(PaletteHandleCount));

    std::free(PaletteHandle);
    PaletteHandle = nullptr;
    PaletteHandleCount = 0;
    FreePaletteList();
    std::fflush(stdout);
    return 0;
}
