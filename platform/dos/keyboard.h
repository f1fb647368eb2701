// The keyboard as DOS programs read it: a stream of keys taken one at a time, only when a
// program asks for one. A key script (the launcher's --keys) is one source, the terminal is
// another; both give the same Key values, so a program cannot tell them apart.
#pragma once
#include "platform/bus/timing.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

struct Key {
    enum class Kind {
        Character, // an ordinary key: `code` is what function 08h returns (1-255; #0 gives 0)
        Extended,  // a function or cursor key: function 08h returns 0, then `scan`
        Click,     // a click on control `control` of the active Windows dialog
    };
    Kind kind = Kind::Character;
    std::uint8_t code = 0;
    std::uint8_t scan = 0; // keyboard scan code; 0 when the key has none we know of
    int control = 0;       // Click only

    bool operator==(const Key&) const = default;
};

// Scan codes of the keys that function 08h reports as 0 followed by the scan code.
namespace scan {
inline constexpr std::uint8_t F1 = 0x3B; // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t F2 = 0x3C;
inline constexpr std::uint8_t F3 = 0x3D;
inline constexpr std::uint8_t F10 = 0x44;
inline constexpr std::uint8_t Home = 0x47;
inline constexpr std::uint8_t Up = 0x48;
inline constexpr std::uint8_t PgUp = 0x49;
inline constexpr std::uint8_t Left = 0x4B;
inline constexpr std::uint8_t Right = 0x4D;
inline constexpr std::uint8_t End = 0x4F;
inline constexpr std::uint8_t Down = 0x50;
inline constexpr std::uint8_t PgDn = 0x51;
inline constexpr std::uint8_t Ins = 0x52;
inline constexpr std::uint8_t Delete = 0x53;
inline constexpr std::uint8_t AltF4 = 0x6B;
} // namespace scan

// The key a name stands for ("Enter", "f3", "PgDn", "Alt+F4": any letter case), or nullopt.
std::optional<Key> named_key(std::string_view name);
// The key script's name of a key ("F3", "Enter"), or "" when it has none.
std::string key_name(const Key& key);

// What a user typing takes in virtual time: every key a program waits for costs this much.
inline constexpr pc::timing::Nanoseconds key_wait = pc::timing::milliseconds(150);

// Where keys come from. next() is called only when a program reads the keyboard.
class KeyboardSource {
  public:
    virtual ~KeyboardSource() = default;
    // The next key, or nullopt when there are no more (the program's wait then ends the run).
    virtual std::optional<Key> next() = 0;
};

// A parsed key script, handed out in order.
class ScriptKeyboard final : public KeyboardSource {
  public:
    explicit ScriptKeyboard(std::vector<Key> keys) : keys_(std::move(keys)) {}
    std::optional<Key> next() override {
        if (taken_ == keys_.size()) return std::nullopt;
        return keys_[taken_++];
    }
    std::size_t taken() const { return taken_; }
    std::size_t remaining() const { return keys_.size() - taken_; }

  private:
    std::vector<Key> keys_;
    std::size_t taken_ = 0;
};

// Key script text (docs/keys.md): whitespace-separated tokens.
//   named keys, any letter case  Enter Esc Tab Space Backspace F1..F10 Up Down Left Right
//                                Home End PgUp PgDn Ins Delete Alt+F4
//   one character                types itself: y N \ "
//   "quoted text"                types each character between the quotes (blanks included)
//   #N  #0xNN                    the raw code N (0-255), decimal or hexadecimal
//   Click:N                      clicks control N (0-65535) of the active dialog
// Control characters (ESC, DEL, NUL, ...) are refused: a script names those keys.
struct KeyScriptError {
    std::string token;  // the offending token as written
    std::size_t offset; // 0-based byte offset of its first character in the text
    std::size_t line;   // 1-based
    std::size_t column; // 1-based
    std::string reason; // "unknown key name", "unterminated quoted text", ...
    // "line 1, column 7: unknown key name 'F13'"
    std::string message() const;
};

struct KeyScript {
    std::vector<Key> keys;
    std::optional<KeyScriptError> error; // set: the script is refused as a whole
    bool ok() const { return !error; }
};

// Where a script comes from. In a file, a '#' standing alone (followed by a blank or the line's
// end) starts a comment that runs to the end of the line; on a command line it is the
// character '#'.
enum class KeySyntax { CommandLine, File };

KeyScript parse_key_script(std::string_view text, KeySyntax syntax = KeySyntax::CommandLine);

} // namespace dos
