// File names: the stem rule, case-insensitive lookup of files to be read, and
// the one way every input file is opened.
#pragma once
#include <string>

// Copies name up to its first real dot into out, then '.', extension, NUL.
// A dot belongs to a "." or ".." path component (and is copied) when the
// character before it is '.', '\' or '/' (the start of the name counts as '.')
// and the one after it is '.', '\', '/'. out may be name itself.
void ReplaceExtension(const char* name, const char* extension, char* out);

// Index of the first character after the real dot of name (the type name of an
// image file), or -1 when name has no real dot.
int TypeNameOffset(const char* name);

// The name under which a file to be read exists: name itself when it exists,
// otherwise the one entry of its folder that matches it ignoring case; name
// unchanged when there is no such entry or more than one.
std::string ResolveReadName(const char* name);

// Whether a regular file exists under name (as ResolveReadName finds it),
// following links. A list that exists but does not open must not be taken
// for a missing one: written over, it would lose what it holds.
bool RegularFileExists(const char* name);

// Opens the file name names (as ResolveReadName finds it) for reading and gives
// its descriptor, never 0, or -1. Only a regular file opens: a folder, a pipe,
// a device or a socket gives -1 as a missing file does, since reading one
// would fail, block or never end. A pipe is opened without waiting for a
// writer, so the refusal cannot hang.
int OpenInputFile(const char* name);
