// Compile time of a script of 2000 statements of every kind.
#include <benchmark/benchmark.h>

#include <string>

#include "animscript/script_compiler.h"
#include "support/temp_dir.h"

// Times CompileScript alone: the 2000 statements, 400 of each kind, go into a temporary file once
// before the loop and one compiler is reused, so reading the file counts but building the text
// does not.
static void BM_Compile2000Statements(benchmark::State& state)
{
    const char* kinds[] = {"x = y;", "a += 2;", "IF (a < b) c = 1; ELSE c = 2;", "SETX(a, b);", "i++;"};
    std::string text = "ANSVAR { LONG a, b, c, i, x, y; }\nANSINIT { }\nANSCODE {\n";
    for (int k = 0; k < 2000; k++)
        text += std::string(kinds[k % 5]) + "\n";
    text += "}\n";
    TempDir dir;
    std::string file = dir.Write("bench.ans", text);
    ScriptCompiler compiler;
    for (auto _ : state) {
        if (compiler.CompileScript(file.c_str()) != 1)
            state.SkipWithError("the script did not compile");
        // Reading the last emitted entry ties the compile to a used result.
        benchmark::DoNotOptimize(ScriptCodeBuffer[compiler.emitCount - 1]);
    }
}
BENCHMARK(BM_Compile2000Statements)->Unit(benchmark::kMillisecond);
