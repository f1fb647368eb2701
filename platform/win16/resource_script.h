// A module's resource script (.RC text, as the resource compiler reads it): its dialog
// templates and the icon, bitmap and cursor files it names. Only what dialogs and LoadIcon
// need is kept; the files themselves travel with the module (ResourceFile).
#pragma once
#include "platform/win16/api/types.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace win16 {

struct ControlTemplate {
    std::string text;
    int id = 0;
    std::string class_name; // upper case: "BUTTON", "STATIC", "EDIT"
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct DialogTemplate {
    std::string name; // resource key (resource_key)
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    std::string caption;
    int font_size = 0;
    std::string font;
    std::vector<ControlTemplate> controls;
};

struct ResourceScript {
    std::map<std::string, DialogTemplate> dialogs;
    std::map<std::string, std::string> icons; // key -> file name as written
    std::map<std::string, std::string> bitmaps;
    std::map<std::string, std::string> cursors;
};

struct ResourceScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a script; throws ResourceScriptError ("line 12: ...").
ResourceScript parse_resource_script(std::string_view text);

// The key of a resource name: "#18880" for a number (MAKEINTRESOURCE or "#18880" or 18880 in
// the script), the upper-case text otherwise.
std::string resource_key(LPCSTR name);
std::string resource_key_of_text(std::string_view name);

} // namespace win16
