#include "tools/polyextract/polygon_name_list.h"

#include <algorithm>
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

void PolygonNameList::SortNames() const
{
    sorted.clear();
    for (const PolygonName* p = head; p != nullptr; p = p->next)
        sorted.push_back(p);
    // strcmp orders by unsigned bytes, the order the narrowing below walks.
    std::sort(sorted.begin(), sorted.end(),
              [](const PolygonName* a, const PolygonName* b) { return std::strcmp(a->name, b->name) < 0; });
    sortedHead = head;
    sortedTail = tail;
}

int32_t PolygonNameList::Matches(const char* name) const
{
    if (head == nullptr)
        return 0;
    if (sortedHead != head || sortedTail != tail) {
        try {
            SortNames();
        } catch (const std::bad_alloc&) {
            // No room for the order: the list itself still answers.
            sortedHead = sortedTail = nullptr;
            for (const PolygonName* p = head; p != nullptr; p = p->next)
                if (std::strncmp(name, p->name, size_t(p->length)) == 0)
                    return 1;
            return 0;
        }
    }
    // [lo, hi) holds the listed names that begin with the first k characters
    // of name. A listed name of exactly k characters is that prefix itself,
    // sorts first among them and matches.
    auto lo = sorted.begin();
    auto hi = sorted.end();
    for (size_t k = 0; lo != hi; k++) {
        if (size_t((*lo)->length) == k)
            return 1;
        unsigned char c = static_cast<unsigned char>(name[k]);
        if (c == 0)
            return 0;
        auto byte = [k](const PolygonName* p) { return static_cast<unsigned char>(p->name[k]); };
        lo = std::partition_point(lo, hi, [&](const PolygonName* p) { return byte(p) < c; });
        hi = std::partition_point(lo, hi, [&](const PolygonName* p) { return byte(p) == c; });
    }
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
    sorted.clear();
    sortedHead = sortedTail = nullptr;
}
