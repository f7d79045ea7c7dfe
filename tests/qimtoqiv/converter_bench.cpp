// How fast QIMtoQIV converts the largest object it takes, and how that time
// grows: a maximal object (5000 vertices with the DOF copies, 5000
// polygons, each polygon bead in a section of its own, a DOF, a long
// animation script) and the same object at half its size, each converted
// by the built tool as a process. Reading the full object's tokens once with
// StreamFile::Scan is timed beside it, as the floor that any reader of the
// text pays. tests/qimtoqiv/bench.sh builds this and checks the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/bytes.h"
#include "common/stream_file.h"
#include "qim/color_list.h"

namespace {

const std::string kConverter = std::string(GF_BINARY_DIR) + "/bin/QIMtoQIV";

struct ObjectSize {
    int vertices;     // in the vertex section; the DOF adds three copies
    int polygons;     // the DOF's triangle and one bead section per further polygon
    int variables;    // LONG variables of the script
    int statements;   // ANSCODE statements of five code entries each
};
constexpr ObjectSize kFull = {4997, 5000, 400, 1800};
constexpr ObjectSize kHalf = {2497, 2500, 200, 900};

constexpr int kPaletteSize = 8;

void Save(const std::string& file, const std::string& bytes)
{
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "Can not write %s\n", file.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

// Vertex color k of the palette, and polygon color k.
float Shade(int k, int component) { return float((k * 3 + component * 5) % 9) / 8.0f; }
int PolygonShade(int k, int component) { return (k * 37 + component * 91) % 256; }

std::string Script(const ObjectSize& size)
{
    std::string text = "ANSVAR {\n";
    for (int i = 0; i < size.variables; i += 20) {
        text += "    LONG";
        for (int k = i; k < i + 20 && k < size.variables; k++)
            text += (k == i ? " v" : ", v") + std::to_string(k);
        text += ";\n";
    }
    text += "    FLOAT angle;\n}\nANSINIT {\n    angle = 0.0;\n    v0 = 1;\n}\nANSCODE {\n";
    for (int s = 0; s < size.statements; s++)
        text += "    v" + std::to_string(s % size.variables) + " = v" +
                std::to_string((s * 7 + 3) % size.variables) + " + " + std::to_string(s) + ";\n";
    text += "    angle = angle + 0.5;\n    DOFROTATE[0] = angle;\n}\n";
    return text;
}

std::string PolygonSection(const std::string& section, int i, int a, int b, int c)
{
    const int k = i % kPaletteSize;
    return "====\n" + section + "\nName p" + std::to_string(i) + " x Poly x 3 " + std::to_string(a) + " " +
           std::to_string(b) + " " + std::to_string(c) + " Colo " + std::to_string(PolygonShade(k, 0)) + " " +
           std::to_string(PolygonShade(k, 1)) + " " + std::to_string(PolygonShade(k, 2)) + " 255 Text 0 0 ZZZZ\n";
}

// The object, its script and its lists in folder, as obj.QIM, obj.ans,
// color.lst and texture.lst.
void WriteObject(const std::string& folder, const ObjectSize& size)
{
    std::string qim = "====\nHeaderBead\nVert VERTS\nText TEXTURES\nBead TOP\nAnim obj.ans\nZZZZ\n";
    qim += "====\nVERTS\n";
    for (int i = 0; i < size.vertices; i++) {
        const int k = i % kPaletteSize;
        qim += "VertexNum " + std::to_string(i) + " Coor " + Number(float(i % 71)) + " " + Number(float(i / 71)) +
               " " + Number(float(i % 7) * 0.25f) + " Norm 0 0 1 Text " + Number(float(i % 2)) + " " +
               Number(float(i % 3) * 0.5f) + " Colo " + Number(Shade(k, 0)) + " " + Number(Shade(k, 1)) + " " +
               Number(Shade(k, 2)) + " 1\n";
    }
    qim += "ZZZZ\n====\nTEXTURES\nTextureNum 0 Name stone PatternID 0 ZZZZ\n";
    // The DOF comes first in the top list, so the polygons after it keep
    // their vertices: only its own triangle is copied.
    qim += "====\nTOP\nBead HINGE Chil HINGEKIDS\n";
    for (int i = 1; i < size.polygons; i++)
        qim += "Bead P" + std::to_string(i) + " Chil 0\n";
    qim += "ZZZZ\n====\nHINGE\nName DOF1 x Degrees Origin 1 1 0 PointXAxis 2 1 0 PointXYPlane 1 2 0 ZZZZ\n";
    qim += "====\nHINGEKIDS\nBead P0 Chil 0\nZZZZ\n";
    qim += PolygonSection("P0", 0, 0, 1, 2);
    for (int i = 1; i < size.polygons; i++)
        qim += PolygonSection("P" + std::to_string(i), i, i % size.vertices, (i + 1) % size.vertices,
                       (i + 2) % size.vertices);
    Save(folder + "/obj.QIM", qim);
    Save(folder + "/obj.ans", Script(size));

    std::string colors;
    AppendLE32(colors, 2 * kPaletteSize);
    for (int k = 0; k < kPaletteSize; k++)
        AppendLE32(colors, PackFloatColor(Shade(k, 0), Shade(k, 1), Shade(k, 2), 1.0f));
    for (int k = 0; k < kPaletteSize; k++)
        AppendLE32(colors, PackIntColor(PolygonShade(k, 0), PolygonShade(k, 1), PolygonShade(k, 2), 255));
    Save(folder + "/color.lst", colors);

    std::string textures;
    AppendLE32(textures, 1);
    AppendLE32(textures, 0);
    std::string name = "stone";
    name.resize(32, '\0');
    textures += name;
    AppendLE32(textures, 0xFFFFFFFFu);
    Save(folder + "/texture.lst", textures);
}

// QIMtoQIV obj in folder, its output to outFile; the exit status.
int Convert(const std::string& folder, const char* outFile)
{
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(out, 1);
        dup2(out, 2);
        execl(kConverter.c_str(), "QIMtoQIV", "obj", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folders of both objects, made once for every benchmark of the run.
struct Objects {
    Objects()
    {
        char tmpl[] = "/tmp/gf_qimtoqiv_bench_XXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "";
        full = root + "/full";
        half = root + "/half";
        if (root.empty() || mkdir(full.c_str(), 0755) != 0 || mkdir(half.c_str(), 0755) != 0) {
            std::fprintf(stderr, "Can not make the benchmark folders\n");
            std::exit(1);
        }
        WriteObject(full, kFull);
        WriteObject(half, kHalf);
    }
    ~Objects() { std::system(("rm -rf '" + root + "'").c_str()); }
    std::string root, full, half;
};

const Objects& TheObjects()
{
    static Objects objects;
    return objects;
}

// A conversion is timed only when it is clean: status 0 and nothing printed
// but the conversion line (every color found, the script compiled, no table
// full).
bool CleanConversion(benchmark::State& state, const std::string& folder)
{
    std::string out = folder + ".out";
    if (Convert(folder, out.c_str()) != 0) {
        state.SkipWithError("QIMtoQIV failed");
        return false;
    }
    FILE* f = std::fopen(out.c_str(), "r");
    char line[512];
    int lines = 0;
    bool clean = true;
    while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
        lines++;
        if (lines > 1) {
            std::fprintf(stderr, "QIMtoQIV printed: %s", line);
            clean = false;
        }
    }
    if (f != nullptr)
        std::fclose(f);
    if (!clean)
        state.SkipWithError("QIMtoQIV printed more than its conversion line");
    return clean;
}

void ConvertObject(benchmark::State& state, const std::string& folder)
{
    if (!CleanConversion(state, folder))
        return;
    for (auto _ : state) {
        if (Convert(folder, "/dev/null") != 0) {
            state.SkipWithError("QIMtoQIV failed");
            break;
        }
    }
}

void BM_ConvertFull(benchmark::State& state) { ConvertObject(state, TheObjects().full); }
void BM_ConvertHalf(benchmark::State& state) { ConvertObject(state, TheObjects().half); }

void BM_ScanTokensFull(benchmark::State& state)
{
    const std::string file = TheObjects().full + "/obj.QIM";
    for (auto _ : state) {
        StreamFile text;
        if (text.Open(file.c_str(), 0) == nullptr) {
            state.SkipWithError("can not open the object");
            break;
        }
        char token[256];
        int64_t tokens = 0;
        while (text.Scan("%255s", token) == 1)
            tokens++;
        benchmark::DoNotOptimize(tokens);
    }
}

BENCHMARK(BM_ConvertFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertHalf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanTokensFull)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
