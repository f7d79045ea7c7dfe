/*
 * Holds what the tools share: option lookup, name copying, error exit and output checks. CopyName
 * and RunToolMain report failure through Fatal, which leaves through exit and so never returns to
 * them. EndStdoutProduct closes standard output, so it must come after the last output.
 */
#include "common/tool_support.h"

#include <cctype>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void PrintLines(const char* const* lines)
{
    for (; *lines; lines++)
        std::printf("%s\n", *lines);
}

const char* FindOption(int argc, char** argv, int first, char letter, bool anyCase)
{
    for (int i = first; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] != '-' || a[1] == '\0')
            continue;
        bool hit = anyCase ? std::tolower((unsigned char)a[1]) == std::tolower((unsigned char)letter)
                           : a[1] == letter;
        // The first match wins. "-w30" gives "30", and a bare "-w" gives an empty string, not
        // null.
        if (hit)
            return a + 2;
    }
    return nullptr;
}

void CopyName(char* out, size_t size, const char* name)
{
    size_t n = std::strlen(name);
    if (n + 1 > size)
        Fatal("File name %s is too long (at most %d characters)\n", name, int(size) - 1);
    std::memcpy(out, name, n + 1);
}

void Fatal(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vprintf(format, ap);
    va_end(ap);
    std::fflush(stdout);
    std::exit(1);
}

int RunToolMain(int (*toolMain)(int, char**), int argc, char** argv, const char* message)
{
    try {
        return toolMain(argc, argv);
    } catch (...) {
        Fatal("%s", message);
    }
}

void BeginStdoutProduct() { std::signal(SIGXFSZ, SIG_IGN); }

int EndStdoutProduct(int status)
{
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    // fclose stands first so that an earlier failure does not skip the close.
    failed = std::fclose(stdout) != 0 || failed;
    if (!failed)
        return status;
    std::fputs("Can not write standard output\n", stderr);
    return 1;
}

int ConsoleGet()
{
    int c = std::getchar();
    if (c != '\r')
        return c;
    int after = std::getchar();
    if (after == '\n')
        return '\n';
    // A lone CR is returned itself; the character after it waits for the next call.
    std::ungetc(after, stdin);
    return c;
}
