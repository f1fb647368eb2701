// The installation screen and its drawing operations, the framed message boxes and the
// keyboard input of setup. Coordinates are 1-based; posx is the column, posy the row.
#pragma once
#include <cstdint>

// Frame characters of code page 437, style 0 single line, style 1 double line: horizontal,
// vertical, top-left, bottom-left, top-right, bottom-right, separator left end, right end.
extern const unsigned char indexcadre[2][8];

// Installation screen.
void pokecar(int car);
void Affiche(const char* string, int coultext, int coulfond, int posx, int posy);
void EffaceEcran();
void UpdateStatus(const char* texte, int option);
void RotateCursor(int option);
void UpdateEcran();
void RedrawEcran();

// Key mask bits of AttendReponse.
inline constexpr std::uint16_t KEY_ENTER = 0x0001;
inline constexpr std::uint16_t KEY_ESC = 0x0002;
inline constexpr std::uint16_t KEY_F3 = 0x0004;
inline constexpr std::uint16_t KEY_OTHER = 0x0008;
inline constexpr std::uint16_t KEY_Y = 0x0010;
inline constexpr std::uint16_t KEY_N = 0x0020;
inline constexpr std::uint16_t KEY_P = 0x0040;
inline constexpr std::uint16_t KEY_UP = 0x0080;
inline constexpr std::uint16_t KEY_DOWN = 0x0100;

// Boxes and input.
void AfficheDansCadre(const char* string, int coultext, int coulcadre, int coulfond, int format,
                      int posx, int posy);
std::uint16_t AttendReponse(std::uint16_t possible);
void Editeur(char* buffer, int buflen, int posx, int posy, int coultext, int coulfond);
void AfficheAvis(const char* texte);
