// The caller's variable tables as bytes: the layouts are the caller's, so every field is read
// and written byte by byte, little-endian, at its offset.
#include "setupaux/setupaux.h"

#include <cstring>

namespace {

// Fields are reached by offset arithmetic on the raw table, and the reading and writing functions
// walk the entries in order, comparing ids. The entry accessors check neither the pointer nor the
// index, so i must be below TableCount(). Its 0 for a null table is what keeps the loops from
// touching one.
WORD word_at(const unsigned char* p) {
    return static_cast<WORD>(p[0] | p[1] << 8);
}

const unsigned char* bytes(const void* table) {
    return static_cast<const unsigned char*>(table);
}
unsigned char* bytes(void* table) {
    return static_cast<unsigned char*>(table);
}

} // namespace

unsigned TableCount(const void* table) {
    return table ? word_at(bytes(table)) : 0;
}

char* StringText(void* strings, unsigned i) {
    // Entry 1's text starts at 2 + 258 = 260, and its id is at 260 + 256 = 516.
    return reinterpret_cast<char*>(bytes(strings) + 2 + STRING_ENTRY * i);
}

WORD StringId(const void* strings, unsigned i) {
    return word_at(bytes(strings) + 2 + STRING_ENTRY * i + STRING_TEXT);
}

LONG NumberValue(const void* numbers, unsigned i) {
    const unsigned char* p = bytes(numbers) + 2 + NUMBER_ENTRY * i;
    // Bytes are widened to unsigned 32 bits before shifting, so a top byte of 0x80 or more gives a
    // negative value without shifting into a sign bit.
    return static_cast<LONG>(static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
                             static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24);
}

WORD NumberId(const void* numbers, unsigned i) {
    return word_at(bytes(numbers) + 2 + NUMBER_ENTRY * i + 4);
}

void SetNumber(void* numbers, WORD id, LONG value) {
    const unsigned count = TableCount(numbers);
    // The unsigned form stores negative values as their two's complement bytes: -1 becomes four
    // bytes of 0xFF.
    const auto v = static_cast<DWORD>(value);
    for (unsigned i = 0; i < count; ++i) {
        if (NumberId(numbers, i) != id) continue;
        unsigned char* p = bytes(numbers) + 2 + NUMBER_ENTRY * i;
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
        p[2] = static_cast<unsigned char>(v >> 16);
        p[3] = static_cast<unsigned char>(v >> 24);
    }
}

bool GetNumber(const void* numbers, WORD id, LONG* value) {
    const unsigned count = TableCount(numbers);
    bool found = false;
    // The loop does not stop at a match, so a later entry replaces an earlier one's value. With no
    // match *value is left untouched.
    for (unsigned i = 0; i < count; ++i)
        if (NumberId(numbers, i) == id) {
            *value = NumberValue(numbers, i);
            found = true;
        }
    return found;
}

// A caller's text with no NUL in its 256 bytes is taken as its first 255 characters.
bool GetString(const void* strings, WORD id, char* out, std::size_t size) {
    const unsigned count = TableCount(strings);
    bool found = false;
    for (unsigned i = 0; i < count; ++i) {
        if (StringId(strings, i) != id) continue;
        const char* text = StringText(const_cast<void*>(strings), i);
        std::size_t n = strnlen(text, STRING_TEXT - 1);
        // size must be at least 1, since size - 1 would wrap at 0. A buffer of 10 takes 9
        // characters and the terminator.
        if (n > size - 1) n = size - 1;
        std::memcpy(out, text, n);
        out[n] = '\0';
        found = true;
    }
    return found;
}

void SetString(void* strings, WORD id, const char* text) {
    const unsigned count = TableCount(strings);
    // text is measured before any entry is looked at, so it must be a valid string even when the
    // table is null or empty.
    std::size_t n = std::strlen(text);
    if (n > STRING_TEXT - 1) n = STRING_TEXT - 1;
    for (unsigned i = 0; i < count; ++i) {
        if (StringId(strings, i) != id) continue;
        char* entry = StringText(strings, i);
        // Bytes after the new terminator keep what the entry held before.
        std::memcpy(entry, text, n);
        entry[n] = '\0';
    }
}
