// The entry of setup and the buffers of main that the phases share.
#pragma once

// DOS's main: argv[0] is the program's full path ('A:\SETUP.EXE'). Every start is a fresh
// load of the program: its statics are zeroed first.
int setup_main(int argc, char** argv);

// The text of the detection phase's notice boxes, of the board-set prompt and of the final
// failure box.
extern char texte[500];
// The running program's path, turned into the Windows-side program's path.
extern char start_path[200];
// The driver parameter text.
extern char newjexdrvparams[50];
