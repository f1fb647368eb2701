// Case-insensitive substring search, shared by the option reader, the configuration file
// editors and the driver parameter words.
#pragma once

// 0-based position of the first place where lpszkey occurs in lpszSource, ASCII letters
// compared without regard to case; -1 when it occurs nowhere. An empty key is found at 0 in
// any non-empty text; an empty text holds nothing, not even the empty key.
int PosChaine(const char* lpszSource, const char* lpszkey);
