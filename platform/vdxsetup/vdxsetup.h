// VDXSETUP.EXE, the Windows-side setup program (docs/windows.md): started by WIN.COM with its
// path, it reads the installation record KHCINS.INI, loads SETUPAUX (and NVRESET when it is
// there), and calls their script functions with its window and its two variable tables.
#pragma once
#include "platform/win16/system.h"

#include <string>
#include <vector>

namespace vdxsetup {

int vdxsetup_main(int argc, char** argv);

// The caller's two variable tables, laid out in bytes as the script functions read them.
class VariableTables {
  public:
    void add_string(WORD id, std::string_view text);
    void add_number(WORD id, std::int32_t value);
    void* strings() { return strings_.data(); }
    void* numbers() { return numbers_.data(); }
    std::string string(WORD id) const; // the last entry with that id, '' when none
    std::int32_t number(WORD id, std::int32_t fallback) const;
    win16::VariableTables snapshot() const;

  private:
    std::vector<unsigned char> strings_{0, 0};
    std::vector<unsigned char> numbers_{0, 0};
};

// Calls a script function of `module` with the tables and journals the call.
LONG call_script(HINSTANCE module, const char* function, HWND window, VariableTables& tables);

} // namespace vdxsetup
