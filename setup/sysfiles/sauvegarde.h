// First-time backups of a configuration file: a pair of copies made before the first change.
#pragma once

// In the current directory: unless `xdv` exists, copies `fichier` to `khc` and then, when
// that copy was made, to `xdv` (CopyFichier: a `khc` of the same length is left as it is). So
// the pair holds the file as it was before the first change that found no `xdv`, and is never
// refreshed while `xdv` is there; a `khc` alone does not count as a backup made. `xdv` is
// written last because it is the mark that both are made: a run cut or failed before it makes
// both again.
void SauvegardePremiereFois(const char* fichier, const char* xdv, const char* khc);
