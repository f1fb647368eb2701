// The two phases that follow start-up, each one call from main.
#pragma once

// Draws the installation screen, detects the cards and the upper memory, settles the
// board-set type.
void DetectionPhase();
// Installs the resident driver and restarts, or configures Windows and starts it with the
// Windows-side setup program. Comes back only when Windows could not be started, with the
// failure box left on the screen.
void ConfigurationPhase(int argc, char** argv);
