// Field-by-field access to little- and big-endian words in byte buffers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// Words are built and split by shifting single bytes, so neither the host's byte order nor the
// pointer's alignment matters. Nothing checks bounds: the caller must provide all 2 or 4 bytes.
inline uint16_t GetLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
    // Each byte is widened to uint32_t first; as a plain int, a top byte of 0x80 or more shifted
    // by 24 would run into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint16_t GetBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
// memcpy carries the bit pattern over unchanged, where a pointer cast would break the aliasing
// rules.
inline float GetLEFloat(const uint8_t* p) { uint32_t u = GetLE32(p); float f; std::memcpy(&f, &u, 4); return f; }
inline float GetBEFloat(const uint8_t* p) { uint32_t u = GetBE32(p); float f; std::memcpy(&f, &u, 4); return f; }

inline void PutLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void PutBE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBE32(uint8_t* p, uint32_t v) {
    // The casts keep the low eight bits, so 0x12345678 is stored as 12 34 56 78.
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void PutLEFloat(uint8_t* p, float f) { uint32_t u; std::memcpy(&u, &f, 4); PutLE32(p, u); }
inline uint32_t FloatBits(float f) { uint32_t u; std::memcpy(&u, &f, 4); return u; }
inline float BitsFloat(uint32_t u) { float f; std::memcpy(&f, &u, 4); return f; }

// Appends words to a growing little-endian image.
inline void AppendLE32(std::string& out, uint32_t v) {
    // The explicit length 4 keeps zero bytes, which a NUL-terminated append would stop at.
    uint8_t b[4]; PutLE32(b, v); out.append(reinterpret_cast<char*>(b), 4);
}
inline void AppendLEFloat(std::string& out, float f) { AppendLE32(out, FloatBits(f)); }
