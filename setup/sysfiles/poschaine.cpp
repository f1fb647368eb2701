#include "setup/sysfiles/poschaine.h"

#include <cstring>

namespace {

char minuscule(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// Compared in place rather than through a copy of each candidate, so texts of any length
// give the same answers.
int PosChaine(const char* lpszSource, const char* lpszkey) {
    const std::size_t keylen = std::strlen(lpszkey);
    // Most places fail on their first character: test it with one OR where it is a letter.
    const char first = minuscule(lpszkey[0]);
    const bool letter = first >= 'a' && first <= 'z';
    for (int p = 0; lpszSource[p] != '\0'; ++p) {
        const char c = lpszSource[p];
        if (keylen > 0 && (letter ? static_cast<char>(c | 0x20) : c) != first) continue;
        std::size_t i = 0;
        while (i < keylen && lpszSource[p + i] != '\0' &&
               minuscule(lpszSource[p + i]) == minuscule(lpszkey[i]))
            ++i;
        if (i == keylen) return p;
    }
    return -1;
}
