#include "setup/sysfiles/poschaine.h"

#include <cstring>

namespace {

char minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// Compared in place rather than through a copy of each candidate, so texts of any length
// give the same answers.
int PosChaine(const char* lpszSource, const char* lpszkey) {
    const std::size_t keylen = std::strlen(lpszkey);
    for (int p = 0; lpszSource[p] != '\0'; ++p) {
        std::size_t i = 0;
        while (i < keylen && lpszSource[p + i] != '\0' &&
               minuscule(lpszSource[p + i]) == minuscule(lpszkey[i]))
            ++i;
        if (i == keylen) return p;
    }
    return -1;
}
