// The temporary-file rewrite that the line editors and the SYSTEM.INI change share. The new
// content is written beside the file first, as VDX_NEW.VDX, and swapped in by two renames
// only once it is complete and closed:
//
//   CONFIG.SYS   -> VDX_NULL.VDX   (the content before the change)
//   VDX_NEW.VDX  -> CONFIG.SYS     (the new content)
//
// Just before the renames a small journal, VDX_SWAP.VDX, names the file and the lengths of
// both contents; it goes once the swap is over. So whatever fails, or wherever the power
// goes, the file is either untouched under its own name, or complete under its own name, or
// (between the two renames) absent with the journal telling where both contents lie.
// RecupereFichier finishes or undoes such a swap, and nothing else: without a journal whose
// lengths match the files it finds, it leaves every file as it is.
#pragma once

inline constexpr const char* FICHIER_TEMPORAIRE = "VDX_NULL.VDX";
inline constexpr const char* FICHIER_NOUVEAU = "VDX_NEW.VDX";
inline constexpr const char* FICHIER_JOURNAL = "VDX_SWAP.VDX";

// Undoes what an interrupted rewrite left in the current directory, whichever file it was
// rewriting: a file caught between the two renames gets its content before the change back
// (or, when only the new content is left, that one); a swap that was over but for its tidying
// is tidied. Every rewrite and every search for a file to change calls it first.
void RecupereFichier();

// Opens `outfile` for reading and its new content for writing, both in text mode. 0, or -1
// when either cannot be opened (nothing is changed then).
int OuvreReecriture(const char* outfile);
// The next piece of the input, at most taille - 1 characters, line end included. False at the
// end of the input and after any read or write error.
bool LitLigne(char* ligne, int taille);
// Writes a text as it is.
void EcritTexte(const char* texte);
// Writes a text that must start on a line of its own: a last line left without its line end
// gets one first.
void EcritLignes(const char* texte);
// Closes both files and, when nothing failed, swaps the new content in. garde_null keeps the
// content before the change in VDX_NULL.VDX, else it is deleted. 0 done; -1 failed, the file
// is then as it was before the call.
int FermeReecriture(bool garde_null);

// The line as a whole for comparisons: a last line without its line end counts as having one.
// Points to `ligne` itself, or to a static copy with the line end added.
const char* LigneEntiere(const char* ligne);
