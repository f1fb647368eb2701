#include "tools/kineta-pc/key_recording.h"

namespace launcher {

std::string key_token(const dos::Key& key) {
    if (std::string name = dos::key_name(key); !name.empty()) return name;
    if (key.kind == dos::Key::Kind::Character) {
        const char c = static_cast<char>(key.code);
        // '#' and '"' start other tokens.
        if (key.code > 0x20 && key.code < 0x7F && c != '#' && c != '"') return std::string(1, c);
        return "#" + std::to_string(key.code);
    }
    // An extended key without a name: only its scan code is known; the script cannot type it
    // apart from a raw 0 followed by the scan code.
    return "#0 #" + std::to_string(key.scan);
}

std::string key_script_text(const std::vector<dos::Key>& keys) {
    std::string text;
    bool line_start = true;
    for (const dos::Key& key : keys) {
        if (!line_start) text += ' ';
        text += key_token(key);
        line_start = key.kind == dos::Key::Kind::Character && key.code == '\r';
        if (line_start) text += '\n';
    }
    if (!line_start) text += '\n';
    return text;
}

} // namespace launcher
