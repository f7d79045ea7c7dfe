// Compiles script text through a temporary file and shows the code as text:
// entries "opcode/operand" separated by blanks, an operand of 0 left out.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "animscript/script_compiler.h"
#include "support/temp_dir.h"

struct Compiled {
    int32_t result = 0;
    std::string output;  // what the compile printed
    std::string code;    // the code buffer's emitCount entries
};

inline std::string CodeText(const CodeEntry* code, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; i++) {
        if (i)
            text += ' ';
        text += std::to_string(code[i].opcode);
        if (code[i].operand != 0)
            text += '/' + std::to_string(code[i].operand);
    }
    return text;
}

inline Compiled CompileText(ScriptCompiler& compiler, const std::string& text)
{
    TempDir dir;
    std::string file = dir.Write("test.ans", text);
    Compiled c;
    testing::internal::CaptureStdout();
    c.result = compiler.CompileScript(file.c_str());
    c.output = testing::internal::GetCapturedStdout();
    c.code = CodeText(ScriptCodeBuffer, compiler.emitCount);
    return c;
}

// A script of three sections.
inline std::string Script(const std::string& vars, const std::string& init, const std::string& code)
{
    return "ANSVAR {\n" + vars + "\n}\nANSINIT {\n" + init + "\n}\nANSCODE {\n" + code + "\n}\n";
}
