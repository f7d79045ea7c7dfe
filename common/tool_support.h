// What every tool main does alike: banner and usage lines, "-Xvalue" options
// and the 80-byte file name buffers.
#pragma once
#include <cstddef>

// File names from the command line, a model list or a name file live in
// 80-byte buffers: at most 79 characters.
constexpr int kFileNameSize = 80;

// Prints each line followed by "\n"; lines ends with a null pointer.
void PrintLines(const char* const* lines);

// The value of option -<letter> among argv[first..argc-1]: the text written
// directly after the letter. anyCase accepts the letter in either case.
// Null when the option is absent.
const char* FindOption(int argc, char** argv, int first, char letter, bool anyCase);

// Copies name into a buffer of size bytes. A longer name is fatal: prints
// "File name %s is too long (at most %d characters)\n" and exits with status 1.
void CopyName(char* out, size_t size, const char* name);

// Prints the formatted message and exits with status 1.
[[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Runs a tool's main and gives its status. Whatever exception would end the
// tool (here only the standard containers throw: std::bad_alloc or
// std::length_error, both a failed allocation) prints message and ends with
// status 1 through exit(), which also removes the files still pending; a tool
// never ends on an uncaught exception.
int RunToolMain(int (*toolMain)(int, char**), int argc, char** argv,
                const char* message = "\nCan not allocate memory\n");

// For a tool whose product goes to standard output: a write there that fails
// (a full disk, a file size limit, a closed pipe end) must not pass as a run
// that gave its product. BeginStdoutProduct makes a file size limit fail the
// write instead of killing the process; EndStdoutProduct sends what is
// buffered and closes the stream, and gives status, or 1 after
// "Can not write standard output\n" on standard error when a write failed.
void BeginStdoutProduct();
int EndStdoutProduct(int status);

// One character typed on the console, as getchar gives it, except that a
// line ending CR LF comes as "\n" alone, as on a console that sends LF.
int ConsoleGet();
