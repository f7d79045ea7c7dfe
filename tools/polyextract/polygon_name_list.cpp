#include "tools/polyextract/polygon_name_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "common/stream_file.h"
#include "common/tool_support.h"

PolygonNameList::~PolygonNameList()
{
    if (head != nullptr)
        Clear();
}

void PolygonNameList::Load(const char* path)
{
    // Names of an earlier load are given back rather than lost.
    Clear();
    if (path == nullptr || path[0] == '\0')
        return;
    StreamFile in;
    if (in.Open(path, 0) == nullptr)
        Fatal("Can not open input file %s\n", path);
    char token[80];
    while (!in.Eof()) {
        if (in.Scan("%79s", token) == -1)
            break;
        // A name is at most 79 characters; cutting a longer one would turn it
        // into a shorter prefix that chooses polygons it never named.
        int c = in.Peek();
        if (c != EOF && !std::isspace(c))
            Fatal("Polygon name %s... in %s is longer than 79 characters\n", token, path);
        PolygonName* node = new (std::nothrow) PolygonName{};
        if (node == nullptr) {
            std::printf("Can not allocate memory to store %s!\n", token);
            break;
        }
        std::strcpy(node->name, token);
        node->length = int32_t(std::strlen(token));
        if (tail == nullptr)
            head = node;
        else
            tail->next = node;
        tail = node;
    }
    in.Close(0);
    // A name file that could not be read to its end would choose fewer
    // polygons than it names.
    if (in.ReadFailed())
        Fatal("Can not open input file %s\n", path);
}

int32_t PolygonNameList::Matches(const char* name) const
{
    for (const PolygonName* p = head; p != nullptr; p = p->next)
        if (std::strncmp(name, p->name, size_t(p->length)) == 0)
            return 1;
    return 0;
}

void PolygonNameList::Clear()
{
    while (head != nullptr) {
        PolygonName* p = head;
        head = p->next;
        delete p;
    }
    tail = nullptr;
}
