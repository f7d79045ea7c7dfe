// Decoding time of one large GIF: DecodeGif against giflib's decoder
// (DGifGetLine into one pixel block, the fastest way giflib offers), both
// from the file already in memory. The file is named by GF_BENCH_GIF;
// gif_bench.sh makes it with netpbm.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/palettereg/image_decoders.h"

namespace {

// An unset variable gives an empty string, not null, so callers get a valid C string either way.
const char* BenchFile()
{
    const char* f = std::getenv("GF_BENCH_GIF");
    return f ? f : "";
}

// The read cursor handed to giflib as UserData. It borrows the string, which must outlive the GIF
// handle, and at stays at or below the string's size.
struct Memory {
    const std::string* bytes;
    size_t at;
};

// giflib's input callback: it copies up to n bytes and moves the cursor on. The returned count,
// short at the end of the data, tells giflib how much it got.
int ReadMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* m = static_cast<Memory*>(gif->UserData);
    // The clamp keeps at from passing the size, so the unsigned subtraction can't wrap. With 10
    // bytes, at 8 and n 5, k is 2; the next call copies 0.
    size_t k = std::min(size_t(n), m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, k);
    m->at += k;
    return int(k);
}

// Every image into one pixel block, rows in their place (interlaced too).
bool GiflibDecode(const std::string& bytes, std::vector<GifByteType>& pixels)
{
    Memory m{&bytes, 0};
    int error;
    GifFileType* gif = DGifOpen(&m, ReadMemory, &error);
    if (gif == nullptr)
        return false;
    bool ok = true;
    GifRecordType type;
    do {
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            ok = false;
            break;
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                ok = false;
                break;
            }
            int w = gif->Image.Width, h = gif->Image.Height;
            // Sized anew for each image, so the block ends up holding the last one.
            pixels.assign(size_t(w) * h, 0);
            if (gif->Image.Interlace) {
                // First row and row distance of the four passes: a height of 5 is read as rows 0,
                // 4, 2, then 1 and 3.
                const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (int p = 0; p < 4 && ok; p++)
                    for (int y = start[p]; y < h && ok; y += step[p])
                        ok = DGifGetLine(gif, pixels.data() + size_t(y) * w, w) != GIF_ERROR;
            } else {
                for (int y = 0; y < h && ok; y++)
                    ok = DGifGetLine(gif, pixels.data() + size_t(y) * w, w) != GIF_ERROR;
            }
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* ext;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
                ok = false;
                break;
            }
            // The sub-blocks must be read up to the null that marks the terminator, or the next
            // record would start in the middle of the extension.
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                    // The break leaves only this inner loop; ok being false is what ends the outer
                    // one.
                    ok = false;
                    break;
                }
        }
    } while (ok && type != TERMINATE_RECORD_TYPE);
    // Errors break out of the loop instead of returning, so the handle is closed on those paths
    // too.
    DGifCloseFile(gif, &error);
    return ok;
}

// Loading and ReadAll happen once before the timed loop, which leaves only decoding and freeing to
// be measured.
void BM_DecodeGif(benchmark::State& state)
{
    ImageFile image;
    if (image.Load(BenchFile()) != 1) {
        state.SkipWithError("set GF_BENCH_GIF to a GIF file");
        return;
    }
    image.ReadAll();
    for (auto _ : state) {
        // Every pass decodes the same loaded bytes, so the read position must go back to the start
        // first.
        image.Seek(0, 0);
        if (DecodeGif(image) != 0)
            state.SkipWithError("DecodeGif failed");
        benchmark::DoNotOptimize(image.pixels);
        // Each decode leaves its own palette and pixels in image; without this the next pass would
        // lose hold of them.
        FreeImageData(image);
    }
    // Throughput counts file bytes, not pixels, as BM_GiflibDecode does, so the two rates compare
    // directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * (image.end - image.buffer));
}

void BM_GiflibDecode(benchmark::State& state)
{
    std::string bytes = ReadBytes(BenchFile());
    if (bytes.empty()) {
        state.SkipWithError("set GF_BENCH_GIF to a GIF file");
        return;
    }
    for (auto _ : state) {
        // Created inside the loop so that allocating and releasing the pixels is timed here as it
        // is in BM_DecodeGif.
        std::vector<GifByteType> pixels;
        if (!GiflibDecode(bytes, pixels))
            state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The two decoders must agree before their times mean anything.
void BM_SamePixels(benchmark::State& state)
{
    ImageFile image;
    std::vector<GifByteType> reference;
    std::string bytes = ReadBytes(BenchFile());
    if (image.Load(BenchFile()) != 1 || !GiflibDecode(bytes, reference)) {
        state.SkipWithError("set GF_BENCH_GIF to a GIF file");
        return;
    }
    image.ReadAll();
    bool same = DecodeGif(image) == 0
        && std::memcmp(image.pixels, reference.data(), reference.size()) == 0
        && size_t(image.width) * image.height == reference.size();
    FreeImageData(image);
    for (auto _ : state)
        benchmark::DoNotOptimize(same);
    if (!same)
        state.SkipWithError("DecodeGif and giflib disagree on the pixels");
}

}  // namespace

// The comparison is done before the benchmark loop, so one iteration is enough to report it.
BENCHMARK(BM_SamePixels)->Iterations(1);
BENCHMARK(BM_DecodeGif)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_GiflibDecode)->Unit(benchmark::kMillisecond)->MinTime(2);
