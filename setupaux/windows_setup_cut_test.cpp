// The Windows-side setup program with the power cut at each of its file operations: the
// programs it copies and KINETAHC.INI are whole or not there at every point, and running it
// again gives a complete installation with one group, listed once in PROGMAN.INI.
#include "platform/dos/faults.h"
#include "platform/progman/group_file.h"
#include "platform/vdxsetup/vdxsetup.h"
#include "setupaux/fixture.h"

#include <map>
#include <set>

namespace {

constexpr char progman_ini[] = "[Settings]\r\nWindow=0 0 640 480 1\r\n\r\n[Groups]\r\n";
const char* const programs[] = {"KINETAHC.EXE", "DECKCONF.EXE", "SNDLEVEL.EXE", "VIEWFLIP.EXE"};
// No to the switcher's configuration, the colour bars as offered, the closing message.
constexpr char answers[] = "n Enter Enter";

class WindowsSetupCutTest : public setupaux_testing::Setupaux {
  protected:
    void SetUp() override {
        switcherdrv::register_driver();
        install_dll("SETUPAUX", "A");
        // Programs of several buffers each, different from each other, so that a cut copy
        // shows and no copy passes for another.
        for (std::size_t i = 0; i < std::size(programs); ++i) {
            std::string bytes;
            for (std::size_t k = 0; bytes.size() < 9000 + 1000 * i; ++k)
                bytes += std::string(programs[i]) + " part " + std::to_string(k) + "\r\n";
            program_bytes_[programs[i]] = bytes;
            write(std::string("A/") + programs[i], bytes);
        }
        write("C/WINDOWS/KHCINS.INI", "[BoardSetType]\r\ntype=pal\r\n");
    }

    // The disk as before the first installation.
    void fresh_disk() {
        std::filesystem::remove_all(host("C/KINETA"));
        for (const auto& [name, bytes] : files_in("C/WINDOWS"))
            if (name != "KHCINS.INI") std::filesystem::remove(host("C/WINDOWS/" + name));
        write("C/WINDOWS/PROGMAN.INI", progman_ini);
    }

    // Windows with Program Manager, and VDXSETUP started from A:\ as setup starts it. Ends
    // with Windows' exit, or with the power cut.
    void run_setup() {
        start();
        dos::_chdrive(1);
        dos::chdir("A:\\");
        win16::start_program_manager(windows());
        keys(answers);
        char program[] = "A:\\VDXSETUP.EXE";
        char* argv[] = {program, nullptr};
        try {
            vdxsetup::vdxsetup_main(1, argv);
        } catch (const win16::WindowsExit&) {
        }
    }
    void stop_windows() {
        windows_binding_.reset();
        windows_.reset();
    }

    std::map<std::string, std::string> program_bytes_;
};

TEST_F(WindowsSetupCutTest, CopiesWholeOrAbsentAndOneGroupAfterTheRerun) {
    const std::string settings = "[Prepare Tape]\r\nColorBars=smpte\r\n";
    // What the Windows-side setup may leave while it works: the temporary copy and the
    // profiles' and group file's new content beside them.
    const std::set<std::string> temporary = {"VDX_COPY.VDX", "KINETAHC.$IN", "KINETAHC.~IN"};
    bool finished = false;
    std::uint64_t cuts = 0;
    for (std::uint64_t n = 1; !finished && n < 2000; ++n) {
        SCOPED_TRACE("power cut at operation " + std::to_string(n));
        fresh_disk();
        dos().faults().clear();
        dos().faults().power_cut_at(n);
        try {
            run_setup();
            finished = true;
        } catch (const dos::PowerCut&) {
            ++cuts;
        }
        dos().faults().clear();
        stop_windows();

        // At the cut: every file of the installation directory whole, or not there.
        if (std::filesystem::exists(host("C/KINETA"))) {
            for (const auto& [name, bytes] : files_in("C/KINETA")) {
                SCOPED_TRACE(name);
                if (program_bytes_.contains(name))
                    EXPECT_EQ(bytes, program_bytes_[name]) << "a program cut short";
                else if (name == "KINETAHC.INI")
                    EXPECT_EQ(bytes, settings) << "the settings cut short";
                else
                    EXPECT_TRUE(temporary.contains(name)) << "a file of no one's";
            }
        }

        // Run again: the installation is complete, with nothing left beside it.
        run_setup();
        stop_windows();
        auto installed = files_in("C/KINETA");
        EXPECT_EQ(installed["KINETAHC.INI"], settings);
        installed.erase("KINETAHC.INI");
        EXPECT_EQ(installed, program_bytes_);

        auto windows_files = files_in("C/WINDOWS");
        const std::string ini = windows_files["PROGMAN.INI"];
        windows_files.erase("PROGMAN.INI");
        windows_files.erase("KHCINS.INI");
        ASSERT_EQ(windows_files.size(), 1u)
            << "one file beside the profile: " << windows_files.begin()->first;
        ASSERT_EQ(windows_files.begin()->first, "VENDAXKI.GRP");
        const std::string& grp = windows_files.begin()->second;
        const auto group = win16::read_group(
            std::span(reinterpret_cast<const unsigned char*>(grp.data()), grp.size()));
        ASSERT_TRUE(group) << "a complete group file";
        std::vector<std::string> commands;
        for (const auto& item : group->items)
            commands.push_back(item.command);
        EXPECT_EQ(commands, (std::vector<std::string>{
                                "C:\\KINETA\\KINETAHC.EXE", "C:\\KINETA\\DECKCONF.EXE",
                                "C:\\KINETA\\SNDLEVEL.EXE", "C:\\KINETA\\VIEWFLIP.EXE /PAL"}));
        std::size_t listed = 0;
        for (auto at = ini.find("VENDAXKI.GRP"); at != std::string::npos;
             at = ini.find("VENDAXKI.GRP", at + 1))
            ++listed;
        EXPECT_EQ(listed, 1u) << ini;
    }
    EXPECT_TRUE(finished) << "the walk reached a run without a cut";
    EXPECT_GT(cuts, 20u);
}

} // namespace
