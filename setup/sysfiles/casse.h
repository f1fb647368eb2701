// ASCII letters without regard to case, as the option words, the configuration file lines and
// the drive letters are compared: any other character, code page 437's accented letters
// included, is left as it is.
#pragma once

inline char minuscule(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char majuscule(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
