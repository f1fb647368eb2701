// The board-set type prompt.
#pragma once

// Lets the user choose NTSC square pixels, NTSC CCIR or PAL CCIR, preselected from
// BoardSetType; keeps its audio bits, replaces the rest by the choice, redraws the screen.
// F3 asks whether to cancel the installation.
void AskBoardSetType();
