// The maker's DLLs in PC folders: a template's [[dll]] installs the build's JEXMAIN.DLL, every
// run keeps one that is there current with the build, and one that was removed stays removed.
#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/pc_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which SetUp relies on to notice a missing
// DLL.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test its own temporary root holding one template, "t", and the bytes of the built DLL
// to compare against.
struct MakerDll : ::testing::Test {
    fs::path root;
    fs::path templates;
    std::string built; // the build's JEXMAIN.DLL

    void SetUp() override {
        std::random_device seed;
        root = fs::temp_directory_path() / ("kineta-maker-dll-" + std::to_string(seed()));
        templates = root / "templates";
        fs::create_directories(templates / "t" / "C" / "WINDOWS" / "SYSTEM");
        std::ofstream(templates / "t" / "machine.toml") << "name = \"T\"\n";
        // A failed ASSERT in SetUp skips the test body, but TearDown still removes the root.
        const char* build = std::getenv("KINETA_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        built = read_bytes(fs::path(build) / "dlls" / "JEXMAIN.DLL");
        ASSERT_FALSE(built.empty());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Replaces the whole list on each call. The temporary stream closes at the end of the
    // statement, so the text is on disk before the template is used.
    void template_lists(const std::string& text) {
        std::ofstream(templates / "t" / "template.toml") << text;
    }
};

TEST_F(MakerDll, TheTemplateInstallsItAndRunsKeepItCurrent) {
    // The lower-case name still has to find JEXMAIN.DLL.
    template_lists("[[dll]]\nfile = \"C/WINDOWS/SYSTEM/JEXMAIN.DLL\"\nname = \"jexmain\"\n");
    const fs::path pc = root / "pc";
    make_pc_folder(pc, find_template(templates, "t"));
    const fs::path dll = pc / "C" / "WINDOWS" / "SYSTEM" / "JEXMAIN.DLL";
    EXPECT_EQ(read_bytes(dll), built);

    std::ofstream(dll, std::ios::binary | std::ios::trunc) << "an older build";
    refresh_product_files(pc);
    EXPECT_EQ(read_bytes(dll), built) << "a stale copy is replaced";

    fs::remove(dll);
    refresh_product_files(pc);
    EXPECT_FALSE(fs::exists(dll)) << "a removed copy stays removed";
}

TEST_F(MakerDll, ADllTheBuildDoesNotMakeIsRefused) {
    template_lists("[[dll]]\nfile = \"C/WINDOWS/SYSTEM/OTHER.DLL\"\nname = \"OTHER\"\n");
    try {
        make_pc_folder(root / "pc", find_template(templates, "t"));
        FAIL() << "made a PC folder";
    } catch (const MachineFileError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_EQ(e.message(), "the build makes no DLL named 'OTHER'");
    }
    // A refused template must leave no folder behind; the cases below use the same path again.
    EXPECT_FALSE(fs::exists(root / "pc"));

    // An entry without a file is refused as well.
    template_lists("[[dll]]\nname = \"JEXMAIN\"\n");
    EXPECT_THROW(make_pc_folder(root / "pc", find_template(templates, "t")), MachineFileError);
    // From root/pc this path would lead to root/JEXMAIN.DLL, which the last check looks for.
    template_lists("[[dll]]\nfile = \"../JEXMAIN.DLL\"\nname = \"JEXMAIN\"\n");
    EXPECT_THROW(make_pc_folder(root / "pc", find_template(templates, "t")), MachineFileError);
    EXPECT_FALSE(fs::exists(root / "JEXMAIN.DLL"));
}

} // namespace
} // namespace launcher
