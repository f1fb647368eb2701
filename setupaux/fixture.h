// SETUPAUX as the Windows-side setup program sees it: the DLL from the build loaded from A:,
// its script functions, and variable tables laid out in bytes as the caller owns them.
#pragma once
#include "platform/progman/progman.h"
#include "platform/switcherdrv/driver.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace setupaux_testing {

// A string table: count, then 258-byte entries (256 bytes of text, 16-bit id). Unused text
// bytes hold 0xCC, so a write past the terminator shows.
class StringTable {
  public:
    explicit StringTable(std::vector<std::pair<WORD, std::string>> entries) {
        bytes_.assign(2 + 258 * entries.size(), 0xCC);
        bytes_[0] = static_cast<unsigned char>(entries.size());
        bytes_[1] = static_cast<unsigned char>(entries.size() >> 8);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto* e = bytes_.data() + 2 + 258 * i;
            std::memcpy(e, entries[i].second.c_str(),
                        std::min<std::size_t>(entries[i].second.size() + 1, 256));
            e[256] = static_cast<unsigned char>(entries[i].first);
            e[257] = static_cast<unsigned char>(entries[i].first >> 8);
        }
    }
    void* data() { return bytes_.data(); }
    std::string text(std::size_t i) const {
        const char* t = reinterpret_cast<const char*>(bytes_.data() + 2 + 258 * i);
        return std::string(t, strnlen(t, 256));
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

// A numeric table: count, then 6-byte entries (signed 32-bit value, 16-bit id).
class NumberTable {
  public:
    explicit NumberTable(std::vector<std::pair<WORD, std::int32_t>> entries) {
        bytes_.assign(2 + 6 * entries.size(), 0);
        bytes_[0] = static_cast<unsigned char>(entries.size());
        bytes_[1] = static_cast<unsigned char>(entries.size() >> 8);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto* e = bytes_.data() + 2 + 6 * i;
            const auto v = static_cast<std::uint32_t>(entries[i].second);
            for (int b = 0; b < 4; ++b)
                e[b] = static_cast<unsigned char>(v >> (8 * b));
            e[4] = static_cast<unsigned char>(entries[i].first);
            e[5] = static_cast<unsigned char>(entries[i].first >> 8);
        }
    }
    void* data() { return bytes_.data(); }
    std::int32_t value(std::size_t i) const {
        const auto* e = bytes_.data() + 2 + 6 * i;
        return static_cast<std::int32_t>(e[0] | e[1] << 8 | e[2] << 16 |
                                         static_cast<std::uint32_t>(e[3]) << 24);
    }
    const std::vector<unsigned char>& bytes() const { return bytes_; }

  private:
    std::vector<unsigned char> bytes_;
};

class Setupaux : public win16::testing::TestWindows {
  protected:
    // Installs the DLL on A:, starts Windows and loads it.
    void load() {
        switcherdrv::register_driver(); // SWITCHERC opens it
        install_dll("SETUPAUX", "A");
        start();
        module_ = win16::LoadLibrary("A:\\SETUPAUX.DLL");
        ASSERT_GE(module_, 32) << "SETUPAUX did not load: error " << module_;
    }
    SCRIPTPROC script(const char* name) {
        auto p = reinterpret_cast<SCRIPTPROC>(win16::GetProcAddress(module_, name));
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    // A top-level window of the test's task, as the caller's own window.
    HWND caller_window() {
        WNDCLASS wc{};
        wc.lpfnWndProc = win16::DefWindowProc;
        wc.lpszClassName = "TestCaller";
        win16::RegisterClass(&wc);
        return win16::CreateWindow("TestCaller", "Setup", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                   640, 480, 0, 0, 0, nullptr);
    }
    HINSTANCE module_ = 0;
};

} // namespace setupaux_testing
