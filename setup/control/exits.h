// The two ways the user ends setup early.
#pragma once

// "Are you sure you want to CANCEL installation?": ends with status 0 on Y, returns on N.
void termine();
// Ends the program at once with status 0.
[[noreturn]] void finbrutale();
