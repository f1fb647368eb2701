// Native code comes only from the build's own libraries, never from a virtual disk. A module
// file on a disk (SETUPAUX.DLL on A:, JEXMAIN.DLL in WINDOWS\SYSTEM) is the image of one of the
// libraries the build made, byte for byte; the loader compares the file with them and maps the
// build's library it matches. Any other file is not a Windows module, and none of its bytes
// is ever handed to the host's loader.
//
// The libraries are registered once at start-up (the launcher's programs table, the tests'
// fixtures); what a run maps lives in the machine's Windows device (ModuleImages), so each
// built module is mapped from its library and, only when that library is already mapped in
// this process, from a copy in a temporary folder of the run's own, removed with the run.
#pragma once
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16 {

// Registers a library the build made (a path outside every PC folder). Registering one twice
// is harmless.
void register_module_library(const std::filesystem::path& library);

class ModuleImages {
  public:
    ModuleImages() = default;
    ~ModuleImages();
    ModuleImages(const ModuleImages&) = delete;
    ModuleImages& operator=(const ModuleImages&) = delete;

    // The size a module file can have at most: no registered library is larger. A file
    // beyond it needs no reading to be refused.
    std::size_t largest();
    // The registered library whose bytes `image` is, else nullopt.
    std::optional<std::filesystem::path> identify(std::string_view image);
    // Maps `library` with statics as fresh as a first load; nullptr with `error` set when the
    // host refuses it.
    std::shared_ptr<void> map(const std::filesystem::path& library, std::string& error);

    // The run's folder of copies, empty until a copy was needed.
    const std::filesystem::path& folder() const { return folder_; }

  private:
    struct Known {
        std::filesystem::path library;
        std::uintmax_t size = 0;
    };
    const std::vector<Known>& known();
    std::filesystem::path copy_of(const std::filesystem::path& library, int n, std::string& error);

    std::optional<std::vector<Known>> known_;
    std::filesystem::path folder_;
};

} // namespace win16
