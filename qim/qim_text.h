// The grammar that every reader of QIM text shares: whitespace-separated
// tokens of at most 255 characters, keywords recognised on their first four
// bytes, keyword lists ended by a token that begins with ZZZZ, and "%d"/"%f"
// reads that leave text which is no number in place for the next token read.
//
// A reader stops when its file ends inside a list or when a token does not
// fit the 256-byte token buffers: the first such event prints one message,
// sets a bit of QimTextError and from then on every token and number read
// of this layer reports the end, so all open lists wind down at once. The
// stage that drives the read tests QimTextError and fails the read.
#pragma once
#include <cstdint>

class StreamFile;

constexpr int32_t QimTokenSize = 256;   // 255 characters and the NUL

// Bits of QimTextError.
enum : int32_t {
    QimEndInList = 0x1,       // the file ended before the end token of a list
    QimTokenTooLong = 0x2,    // a token of more than 255 characters
};

extern int32_t QimTextError;

// Before each file is read.
void ClearQimTextError();

// One whitespace-delimited token, as a "%s" read takes it, without any
// report: 1 when a token was read, 0 at the end of the input. A token of more
// than 255 characters is consumed whole, the first 255 are kept and *cut is
// set. The section finder reads its name candidates this way.
int32_t ScanToken(StreamFile& stream, char token[QimTokenSize], bool* cut);

// A token inside a section: 1 when read; 0 when reading stops (the end of the
// file, a token that is too long, or an earlier stop), after the message.
int32_t ReadToken(StreamFile& stream, char token[QimTokenSize]);

// The next token of a keyword list: 1 for a token of the list; 0 at the end
// token (QimTextError untouched) or when reading stops (QimTextError set).
// upperCase turns the token to upper case first (the texture section).
int32_t ReadListToken(StreamFile& stream, char token[QimTokenSize], int32_t upperCase = 0);

// "%d" and "%f": 1 when a number was read; 0 when the text is no number (the
// value and the text stay as they were); -1 when reading stops (the end of
// the file inside a list, reported like ReadToken, or an earlier stop).
int32_t ReadInt(StreamFile& stream, int32_t& value);
int32_t ReadFloat(StreamFile& stream, float& value);

// The first four bytes of a text as one little-endian word, bytes after its
// NUL taken as 0. A three-letter keyword ("Box", "BSP") thereby includes its
// NUL and matches only the exact three-letter token, and a token of one or
// two characters never matches a four-letter keyword. constexpr, so that
// readers can switch on KeyWord(token) with case KeyWord("Vert").
constexpr uint32_t KeyWord(const char* text)
{
    uint32_t word = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; i++)
        word |= uint32_t(uint8_t(text[i])) << (8 * i);
    return word;
}

inline bool IsKeyword(const char* token, const char* keyword) { return KeyWord(token) == KeyWord(keyword); }
inline bool IsListEnd(const char* token) { return KeyWord(token) == KeyWord("ZZZZ"); }

// Section names, VertexNum of the counting pass, texture and DOF keywords.
bool IsWholeToken(const char* token, const char* word);

// Decimal, or hexadecimal after "0x"/"0X" (every character after the prefix
// is a digit; one that is no hex digit counts as 0; the value wraps at 32
// bits). Decimal text out of the int32 range gives the nearest limit.
int32_t ParseNumber(const char* text);
