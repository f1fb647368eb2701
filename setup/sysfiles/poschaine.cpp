#include "setup/sysfiles/poschaine.h"

#include "setup/sysfiles/casse.h"

#include <cstring>

namespace {

// The first place in [from, end) that holds `lower` or `upper`, or nullptr.
const char* first_of(const char* from, const char* end, char lower, char upper) {
    const auto size = static_cast<std::size_t>(end - from);
    const auto* a = static_cast<const char*>(std::memchr(from, lower, size));
    if (lower == upper) return a;
    const auto* b = static_cast<const char*>(std::memchr(from, upper, a ? a - from : size));
    return b ? b : a;
}

} // namespace

// Compared in place rather than through a copy of each candidate, so texts of any length
// give the same answers. Only places where the rest of the text is long enough can match;
// the candidates are the places that hold the key's first character in either case.
int PosChaine(const char* lpszSource, const char* lpszkey) {
    const std::size_t srclen = std::strlen(lpszSource);
    const std::size_t keylen = std::strlen(lpszkey);
    if (srclen == 0 || keylen > srclen) return -1;
    if (keylen == 0) return 0;
    const char lower = minuscule(lpszkey[0]);
    const char upper = majuscule(lower);
    const char* end = lpszSource + (srclen - keylen + 1);
    for (const char* p = first_of(lpszSource, end, lower, upper); p;
         p = first_of(p + 1, end, lower, upper)) {
        std::size_t i = 1;
        while (i < keylen && minuscule(p[i]) == minuscule(lpszkey[i]))
            ++i;
        if (i == keylen) return static_cast<int>(p - lpszSource);
    }
    return -1;
}
