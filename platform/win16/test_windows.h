// A small virtual PC running Windows for the tests: the DOS test PC with a Windows directory
// C:\WINDOWS, the machine's Windows device, a running Windows bound for the test and a task of
// the test's own (as a program calling the DLLs would be). DLLs come from the build.
#pragma once
#include "platform/dos/dos.h"
#include "platform/dos/test_pc.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <cstring>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace win16::testing {

class TestWindows : public dos::testing::TestPc {
  protected:
    TestWindows() {
        std::filesystem::create_directories(host("C/WINDOWS/SYSTEM"));
        device_ = &machine_.add<WindowsDevice>();
    }
    ~TestWindows() override {
        windows_binding_.reset();
        windows_.reset();
    }

    // Starts Windows with the settings as they are now, and the test's task.
    System& start() {
        windows_ = std::make_unique<System>(machine_, *device_, "C:\\WINDOWS");
        windows_binding_.emplace(*windows_);
        task_ = windows_->start_task("TEST", "C:\\WINDOWS");
        return *windows_;
    }
    System& windows() { return *windows_; }
    Settings& settings() { return device_->settings; }
    std::vector<Event>& journal() { return device_->journal; }

    // The keys the next waits take, in key-script syntax.
    void keys(std::string_view script) {
        auto parsed = dos::parse_key_script(script);
        ASSERT_TRUE(parsed.ok()) << parsed.error->message();
        keyboard_ = std::make_shared<dos::ScriptKeyboard>(parsed.keys);
        dos().set_keyboard(keyboard_);
    }
    std::size_t keys_left() const { return keyboard_ ? keyboard_->remaining() : 0; }

    // Copies NAME.DLL from the build into the PC folder (`relative`, "C/WINDOWS/SYSTEM"), as a
    // module the loader knows for one of the build's.
    void install_dll(const std::string& name, const std::string& relative) const {
        const char* build = std::getenv("KINETA_BUILD_DIR");
        ASSERT_NE(build, nullptr) << "KINETA_BUILD_DIR names the build directory";
        const auto from = std::filesystem::path(build) / "dlls" / (name + ".DLL");
        ASSERT_TRUE(std::filesystem::exists(from)) << from;
        register_module_library(from);
        std::filesystem::create_directories(host(relative));
        std::filesystem::copy_file(from, host(relative) / (name + ".DLL"),
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The files of a folder of the PC folder ("C/WINDOWS") with their contents.
    std::map<std::string, std::string> files_in(const std::string& relative) const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(host(relative)))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] =
                    read(relative + "/" + entry.path().filename().string());
        return files;
    }

    template <class T> std::vector<T> events() const {
        std::vector<T> found;
        for (const auto& e : device_->journal)
            if (const T* t = std::get_if<T>(&e)) found.push_back(*t);
        return found;
    }

    WindowsDevice* device_ = nullptr;
    std::unique_ptr<System> windows_;
    std::optional<SystemBinding> windows_binding_;
    std::shared_ptr<dos::ScriptKeyboard> keyboard_;
    HTASK task_ = 0;
};

} // namespace win16::testing
