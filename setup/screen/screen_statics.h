// The screen module's statics live in two files; reset_screen_statics (load.h) clears both.
#pragma once

void reset_cadre_statics();
