// The report's diffs of a whole installation: each one, given to GNU patch with the file as a
// fresh PC holds it, gives the file as the installation left it; files that are not text
// (the programs) have none.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// The folder of a DOS path ('C:\WINDOWS\SYSTEM.INI') in a PC folder.
fs::path host_path(const fs::path& pc, const std::string& dos) {
    std::string rest = dos.substr(3);
    for (char& c : rest)
        if (c == '\\') c = '/';
    return pc / std::string(1, dos[0]) / rest;
}

TEST(ReportDiffs, PatchTurnsTheFreshFilesIntoTheInstalledOnes) {
    TempDir dir;
    const fs::path fresh = new_pc(dir, "fresh");
    const fs::path pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, "Up Enter Enter n Enter n Enter");
    ASSERT_EQ(run.result.status, 0) << run.result.err;

    std::size_t diffs = 0;
    bool config_sys = false;
    for (const auto& file : run.report["files"]) {
        const std::string path = file["path"];
        SCOPED_TRACE(path);
        if (path.ends_with(".EXE")) {
            EXPECT_FALSE(file.contains("diff")) << "a program is no text";
            continue;
        }
        if (!file.contains("diff") || file["change"] == "deleted") continue;
        ++diffs;
        config_sys |= path == "C:\\CONFIG.SYS";
        const fs::path before = dir / "before", after = dir / "after", diff = dir / "diff";
        write_file(before, file["change"] == "created" ? "" : read_file(host_path(fresh, path)));
        // The diff's text is UTF-8; the files of these installations are plain ASCII.
        write_file(diff, file["diff"].get<std::string>());
        fs::remove(after);
        const std::string command = "patch --quiet --binary -o '" + after.string() + "' '" +
                                    before.string() + "' '" + diff.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << file["diff"];
        EXPECT_EQ(read_file(after), read_file(host_path(pc, path))) << file["diff"];
    }
    EXPECT_TRUE(config_sys) << run.report["files"].dump(1);
    EXPECT_GE(diffs, 5u) << run.report["files"].dump(1);
}

} // namespace
} // namespace scenario
