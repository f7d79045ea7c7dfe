// The names that choose polygons: a text file of names, any white space
// between them; a polygon is chosen when its name begins with one of them.
#pragma once
#include <cstdint>
#include <vector>

// One listed name, made zeroed on the heap.
struct PolygonName {
    char name[80];    // at most 79 characters, zero-terminated
    int32_t length;   // characters of name
    PolygonName* next;
};

class PolygonNameList {
public:
    PolygonNameList() = default;
    virtual ~PolygonNameList();
    PolygonNameList(const PolygonNameList&) = delete;
    PolygonNameList& operator=(const PolygonNameList&) = delete;

    // Reads the names of the file at path, in file order; nothing for an
    // empty path. A file that does not open, or a name of 80 or more
    // characters, ends the tool with status 1 after a message.
    void Load(const char* path);

    // 1 when name begins with one of the listed names (case counts), else 0.
    int32_t Matches(const char* name) const;

    void Clear();

    PolygonName* head = nullptr;
    PolygonName* tail = nullptr;

private:
    // Beside the list, the same names in byte order: a polygon name is then
    // matched by narrowing that order one of its own characters at a time,
    // not by a compare with every listed name. Made at the first match after
    // the list changed (its head and tail then differ from those it was made
    // from).
    mutable std::vector<const PolygonName*> sorted;
    mutable const PolygonName* sortedHead = nullptr;
    mutable const PolygonName* sortedTail = nullptr;

    void SortNames() const;
};
