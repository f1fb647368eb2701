// The keys of a run written down as a key script (docs/keys.md), so that --keys-file replays
// the run key for key.
#pragma once
#include "platform/dos/keyboard.h"

#include <string>
#include <vector>

namespace launcher {

// The token that types `key` in a key script: its name ("Enter", "F3", "Click:2"), the
// character itself when it is printable ASCII and stands alone unambiguously, else "#N".
std::string key_token(const dos::Key& key);

// The script: the tokens separated by blanks, a line ended after each Enter.
std::string key_script_text(const std::vector<dos::Key>& keys);

} // namespace launcher
