/*
 * Splits QIM text into tokens and numbers. ScanToken does the raw cutting, ReadToken adds the stop
 * rules and ReadListToken the test for the end token; ReadInt and ReadFloat go through ReadNumber,
 * which stops in the same way. QimTextError ties them together: once a bit is set, these readers
 * return before touching the stream, until ClearQimTextError runs. ScanToken and ParseNumber
 * ignore it.
 */
#include "qim/qim_text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/stream_file.h"
#include "qim/print_message.h"

int32_t QimTextError = 0;

void ClearQimTextError() { QimTextError = 0; }

namespace {

// The first stop of a read is reported; later ones only end their lists. A
// stop at a read error is not: the file is then one that could not be read,
// which its reader reports as a file that does not open.
void StopReading(int32_t reason, const StreamFile& stream)
{
    if (QimTextError == 0 && !stream.ReadFailed()) {
        if (reason == QimEndInList)
            PrintMessage("Unexpected end of file inside a list!");
        else
            PrintMessage("Token longer than 255 characters! Reading stops.");
    }
    QimTextError |= reason;
}

} // namespace

int32_t ScanToken(StreamFile& stream, char token[QimTokenSize], bool* cut)
{
    *cut = false;
    token[0] = '\0';
    int c;
    do
        c = stream.Get();
    while (c != EOF && std::isspace(c));
    if (c == EOF)
        return 0;
    int32_t n = 0;
    while (c != EOF && !std::isspace(c)) {
        if (n < QimTokenSize - 1)
            token[n++] = char(c);
        else
            *cut = true;
        c = stream.Get();
    }
    // The character that ended the token goes back, which leaves the stream right behind the
    // token.
    stream.Unget(c);
    token[n] = '\0';
    return 1;
}

int32_t ReadToken(StreamFile& stream, char token[QimTokenSize])
{
    if (QimTextError != 0) {
        token[0] = '\0';
        return 0;
    }
    bool cut;
    if (ScanToken(stream, token, &cut) == 0) {
        StopReading(QimEndInList, stream);
        return 0;
    }
    if (cut) {
        StopReading(QimTokenTooLong, stream);
        // Drops the 255 characters kept, so that no caller matches a keyword on a cut token.
        token[0] = '\0';
        return 0;
    }
    return 1;
}

int32_t ReadListToken(StreamFile& stream, char token[QimTokenSize], int32_t upperCase)
{
    if (ReadToken(stream, token) == 0)
        return 0;
    // Runs before the end test, so a lower-case zzzz also ends such a list.
    if (upperCase)
        for (char* p = token; *p; p++)
            *p = char(std::toupper((unsigned char)*p));
    return IsListEnd(token) ? 0 : 1;
}

namespace {

int32_t ReadNumber(StreamFile& stream, const char* format, void* value)
{
    // The value is not written, so a caller that ignores the result keeps what it had set before.
    if (QimTextError != 0)
        return -1;
    int32_t r = stream.Scan(format, value);
    if (r < 0)
        StopReading(QimEndInList, stream);
    return r < 0 ? -1 : r;
}

} // namespace

int32_t ReadInt(StreamFile& stream, int32_t& value) { return ReadNumber(stream, "%d", &value); }
int32_t ReadFloat(StreamFile& stream, float& value) { return ReadNumber(stream, "%f", &value); }

bool IsWholeToken(const char* token, const char* word) { return std::strcmp(token, word) == 0; }

int32_t ParseNumber(const char* text)
{
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t value = 0;
        for (const char* p = text + 2; *p; p++) {
            int c = std::tolower((unsigned char)*p);
            uint32_t digit = c >= '0' && c <= '9' ? uint32_t(c - '0') : c >= 'a' && c <= 'f' ? uint32_t(c - 'a' + 10) : 0;
            // For example, "0x1G2" goes 1, 16, 258: the G adds 0 but still shifts by one digit.
            value = value * 16 + digit;
        }
        return int32_t(value);
    }
    const char* p = text;
    while (std::isspace((unsigned char)*p))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    // Accumulated past the int32 range only as far as needed to clamp.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // The cap is 2147483648, one past INT32_MAX, so "-9999999999" negates to exactly
        // INT32_MIN, while the positive text is lowered to 2147483647 below. Capping at each digit
        // also keeps value * 10 within int64.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return int32_t(value);
}
