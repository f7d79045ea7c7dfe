// The registrar's text input: model list entries and descriptions, from the
// model list or from the console.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stream_file.h"
#include "common/tool_support.h"
#include "tools/objectlist/object_registrar.h"

namespace {

const char kNoDescription[] = "No Description";

bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// The description is first and what follows it on its line, at most 63
// characters; the rest of a longer line is passed over so that the next
// read starts on the next line.
template <class NextChar>
void TakeRestOfLine(char* description, int first, NextChar next)
{
    int32_t n = 0;
    int c = first;
    while (c != EOF && c != '\n' && n < kDescriptionSize - 1) {
        description[n++] = char(c);
        c = next();
    }
    description[n] = '\0';
    while (c != EOF && c != '\n')
        c = next();
}

template <class NextChar>
int SkipBlanks(NextChar next)
{
    int c;
    do
        c = next();
    while (IsBlank(c));
    return c;
}

// The rest of a token that a fixed-size read stopped in (empty when it
// stopped at its end); the white space after it stays unread.
std::string RestOfToken(StreamFile& in)
{
    std::string rest;
    int c;
    while ((c = in.Get()) != EOF && !std::isspace(c))
        rest.push_back(char(c));
    in.Unget(c);
    return rest;
}

}  // namespace

void ReadListDescription(char description[kDescriptionSize], StreamFile& modelList)
{
    char c;
    do {
        if (modelList.Scan("%c", &c) == -1) {
            description[0] = '\0';
            return;
        }
    } while (IsBlank(c));
    if (c == '\n') {
        std::strcpy(description, kNoDescription);
        return;
    }
    TakeRestOfLine(description, (unsigned char)c, [&] { return modelList.Get(); });
}

void ReadConsoleDescription(char description[kDescriptionSize])
{
    auto next = [] { return ConsoleGet(); };
    int c = SkipBlanks(next);
    // Nothing after the ID on its line: the description is the next line.
    if (c == '\n')
        c = SkipBlanks(next);
    if (c == '\n' || c == EOF) {
        std::strcpy(description, kNoDescription);
        return;
    }
    TakeRestOfLine(description, c, next);
}

int32_t ReadModelEntry(StreamFile& modelList, int32_t& objectID, char* model)
{
    int32_t got = modelList.Scan("%d", &objectID);
    if (got == -1)
        return -1;
    // A read error looks like the end to Scan, and not like a bad ID.
    if (got == 0 && modelList.ReadFailed())
        return -1;
    if (got == 0) {
        char token[kFileNameSize];
        modelList.Scan("%79s", token);
        Fatal("Object ID %s%s is not a number!\n", token, RestOfToken(modelList).c_str());
    }
    if (modelList.Scan("%79s", model) == -1)
        return -1;
    std::string rest = RestOfToken(modelList);
    if (!rest.empty())
        Fatal("File name %s%s is too long (at most %d characters)\n", model, rest.c_str(), kFileNameSize - 1);
    // The description starts right after the name.
    return 0;
}
