// Line-oriented editing of text files and the copy of driver files. The file an editor
// changes is a plain name in the current directory; its lines are read in pieces of at most
// 249 characters, line end included, and each piece goes through the editor's rule.
#pragma once

// Passed as addafterline when the new text is to go at the end of the file: no line of a
// configuration file reads like this.
inline constexpr const char* AJOUTE_A_LA_FIN = "ajoutealafindufichier!@#$%^&*()_+";

// Writes linetoadd after every line equal to addafterline (line end included, letters in any
// case), or at the end of the file when none is. 0, or -1 when the file cannot be rewritten.
int AddLineToFile(const char* outfile, const char* linetoadd, const char* addafterline);
// Drops every line equal to linetoremove (line end included, letters in any case). 1 when a
// line was dropped, 0 when none, -1 when the file cannot be rewritten.
int RemoveLineFromFile(const char* outfile, const char* linetoremove);
// Drops every line that contains both keys (anywhere, letters in any case). 1 when a line was
// dropped, 0 when none, -1 when the file cannot be rewritten.
int RemoveKeysFromFile(const char* outfile, const char* key1toremove, const char* key2toremove);
// Copies source to dest byte for byte, unless dest already has the source's length. 0 copied
// or already there; -1 failed (dest is then absent, or as it was).
int CopyFichier(const char* source, const char* dest);
