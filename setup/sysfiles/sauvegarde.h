// First-time backups of a configuration file: a pair of copies made before the first change.
#pragma once

// In the current directory: when neither backup exists, copies `fichier` to `xdv` and then to
// `khc`. When only one of the pair exists (a failure cut the pair short), the other is made
// from it, so both keep the content from before the first change. Otherwise nothing.
void SauvegardePremiereFois(const char* fichier, const char* xdv, const char* khc);
