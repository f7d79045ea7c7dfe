// The converter's one message printer: the text and a newline. Texts that
// already end in "\n" are therefore followed by an empty line.
#pragma once
#include <cstdio>

inline void PrintMessage(const char* text) { std::printf("%s\n", text); }
