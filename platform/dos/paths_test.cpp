// No DOS path reaches outside its drive's folder; names match without regard to case and new
// names are upper case.
#include "platform/dos/dos.h"
#include "platform/dos/paths.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace dos {
namespace {

namespace fs = std::filesystem;

// Gives each test a drive C holding one file, and beside the PC folder a second folder that stands
// for the rest of the host.
class Paths : public testing::TestPc {
  protected:
    Paths() {
        // A secret beside the PC folder and one at its top: neither may ever be reached.
        write("SECRET.TXT", "pc folder\r\n");
        write("C/WINDOWS/SYSTEM.INI", "[boot]\r\n");
        // The two folders share a text prefix (X and X-outside), so comparing paths as plain text
        // would wrongly take the second as part of the first.
        outside_ = folder().string() + "-outside";
        fs::create_directories(outside_);
        std::ofstream(outside_ / "SECRET.TXT") << "outside\n";
    }
    ~Paths() override {
        // The error_code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(outside_, ec);
    }
    fs::path outside_;
};

// '..' is applied to the names before the host is asked, and going above the root is an error.
// Case 5 goes into WINDOWS and back to the root, so its next '..' is refused before C is looked
// at.
TEST_F(Paths, DotDotChainsStopAtTheDriveRoot) {
    const char* cases[] = {
        "..\\SECRET.TXT",                     // 0
        "C:\\..\\SECRET.TXT",                 // 1
        "\\WINDOWS\\..\\..\\SECRET.TXT",      // 2
        "C:..\\..\\..\\SECRET.TXT",           // 3
        "C:/../SECRET.TXT",                   // 4
        "WINDOWS\\..\\..\\C\\..\\SECRET.TXT", // 5
    };
    for (const char* path : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fopen(path, "rb"), nullptr);
        EXPECT_EQ(access(path, 0), -1);
        EXPECT_EQ(fopen(path, "wb"), nullptr);
        EXPECT_EQ(mkdir(path), -1);
    }
    // A "wb" open that got through would have emptied this file. The next check shows that '..' at
    // the root is not just ignored: that would have created SECRET.TXT on C.
    EXPECT_EQ(read("SECRET.TXT"), "pc folder\r\n");
    EXPECT_FALSE(exists("C/SECRET.TXT"));
    // '..' that stays inside is fine.
    ASSERT_EQ(chdir("C:\\WINDOWS"), 0);
    File* f = fopen("..\\WINDOWS\\SYSTEM.INI", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(chdir(".."), 0);
    char cwd[80];
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "C:\\");
    EXPECT_EQ(chdir(".."), -1);
}

TEST_F(Paths, HostAbsolutePathsStayOnTheDrive) {
    const std::string host_secret = (outside_ / "SECRET.TXT").string();
    EXPECT_EQ(fopen(host_secret.c_str(), "rb"), nullptr);
    // '/' separates DOS names, so this means C:\ETC\PASSWD, which does not exist on the drive.
    EXPECT_EQ(fopen("/etc/passwd", "rb"), nullptr);
    // Written through a host-looking path, the file lands on drive C.
    File* f = fopen((outside_ / "NEW.TXT").string().c_str(), "wb");
    EXPECT_EQ(f, nullptr); // its directories don't exist on C:
    fs::create_directories(host("C/TMP"));
    f = fopen("/tmp/x.txt", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(exists("C/TMP/X.TXT"));
    EXPECT_FALSE(fs::exists(outside_ / "NEW.TXT"));
    // A UNC-looking name and a drive that is no letter are refused.
    EXPECT_EQ(fopen("\\\\host\\share\\x", "rb"), nullptr);
    EXPECT_EQ(fopen("1:\\X", "rb"), nullptr);
    EXPECT_EQ(fopen("Q:\\X", "wb"), nullptr); // no such drive
}

// A link may be matched by name, but opening it from the drive folder fails when its target lies
// elsewhere. The loop tries such links for reading, writing, appending, deleting and as both ends
// of a rename.
TEST_F(Paths, SymlinksLeavingTheDriveAreRefused) {
    fs::create_directory_symlink(outside_, host("C/OUT"));
    fs::create_symlink(outside_ / "SECRET.TXT", host("C/LINK.TXT"));
    // Its target does not exist: an open for writing that followed the link would create
    // MISSING.TXT outside the drive.
    fs::create_symlink(outside_ / "MISSING.TXT", host("C/DANGLING.TXT"));
    fs::create_directory_symlink(host("A"), host("C/TOA"));         // another drive is outside too
    fs::create_directory_symlink(host("C/WINDOWS"), host("C/WIN")); // inside: allowed
    const char* refused[] = {"C:\\OUT\\SECRET.TXT", "C:\\LINK.TXT", "C:\\DANGLING.TXT",
                             "C:\\TOA\\X.TXT", "c:\\out\\secret.txt"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fopen(path, "rb"), nullptr);
        EXPECT_EQ(fopen(path, "wb"), nullptr);
        EXPECT_EQ(fopen(path, "ab"), nullptr);
        EXPECT_EQ(unlink(path), -1);
        EXPECT_EQ(rename(path, "C:\\STOLEN.TXT"), -1);
        // The source is real, so the target alone makes this fail; SYSTEM.INI must still be there
        // after the loop.
        EXPECT_EQ(rename("C:\\WINDOWS\\SYSTEM.INI", path), -1);
    }
    EXPECT_EQ(chdir("C:\\OUT"), -1);
    EXPECT_FALSE(fs::exists(outside_ / "MISSING.TXT"));
    EXPECT_FALSE(fs::exists(host("A/X.TXT")));
    EXPECT_TRUE(exists("C/WINDOWS/SYSTEM.INI"));
    std::ifstream secret(outside_ / "SECRET.TXT");
    std::string text;
    std::getline(secret, text);
    EXPECT_EQ(text, "outside");

    File* f = fopen("C:\\WIN\\SYSTEM.INI", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_EQ(chdir("C:\\WIN"), 0);
    char cwd[80];
    EXPECT_STREQ(getcwd(cwd, sizeof cwd), "C:\\WIN"); // DOS sees the name it was given
}

// locate() refuses such an entry by its type, without opening it for reading or writing; opening a
// pipe could wait for its other end.
TEST_F(Paths, HostPipesSocketsAndDevicesAreNoFiles) {
    // Opening any of them fails as an open of a missing file does, and nothing waits.
    ASSERT_EQ(::mkfifo(host("C/PIPE.TXT").c_str(), 0600), 0);
    // /dev/zero lies outside the drive, so following the link fails before its type is seen; that
    // gives access denied where the pipe and socket give file not found.
    fs::create_symlink("/dev/zero", host("C/ZERO.BIN"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = host("C/SOCKET.TXT").string();
    // sun_path is a short fixed array; the strict comparison leaves room for the closing NUL that
    // the copy below includes.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"PIPE.TXT", paths::file_not_found},
        {"SOCKET.TXT", paths::file_not_found},
        {"ZERO.BIN", paths::access_denied}, // a link that leads out of the drive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* mode : {"r", "w", "a", "r+"}) {
            EXPECT_EQ(fopen(c.name, mode), nullptr);
            EXPECT_EQ(dos().last_error(), c.error);
        }
        EXPECT_EQ(open(c.name, O_RDONLY), -1);
        EXPECT_EQ(dos().last_error(), c.error);
        EXPECT_EQ(access((std::string(c.name) + "\\X").c_str(), 0), -1);
    }
    ::close(sock);
    // A "w" open must not have replaced the pipe by a regular file.
    EXPECT_EQ(fs::status(host("C/PIPE.TXT")).type(), fs::file_type::fifo);
}

TEST_F(Paths, FoldersFoundBeforeFollowRenamesAndDeletes) {
    write("C/OLD/FILE.TXT", "x");
    // This look-up leaves C:\OLD in the drive's table of known folders, which the rename has to
    // clear.
    ASSERT_EQ(access("C:\\OLD\\FILE.TXT", 0), 0);
    ASSERT_EQ(rename("C:\\OLD", "C:\\NEW"), 0);
    EXPECT_EQ(access("C:\\OLD\\FILE.TXT", 0), -1);
    EXPECT_EQ(dos().last_error(), paths::path_not_found);
    EXPECT_EQ(access("C:\\NEW\\FILE.TXT", 0), 0);
    // OLD now exists again as another folder; the file made in it must not land in the one renamed
    // to NEW.
    ASSERT_EQ(mkdir("C:\\OLD"), 0);
    File* f = fopen("C:\\OLD\\FILE.TXT", "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(exists("C/OLD/FILE.TXT"));
    EXPECT_TRUE(exists("C/NEW/FILE.TXT"));
}

TEST_F(Paths, NamesKnownFromAListingFollowTheDosLayersOwnChanges) {
    write("C/docs/a.txt", "a");
    // Both b files answer to B.TXT. 'T' sorts before 't' in ASCII, so b.Txt is the one chosen
    // until it is deleted.
    write("C/docs/b.Txt", "first in name order");
    write("C/docs/b.txt", "second");
    // A missing name first: the folder's listing is read and kept.
    EXPECT_EQ(access("C:\\DOCS\\NONE.TXT", 0), -1);
    EXPECT_EQ(dos().last_error(), paths::file_not_found);
    File* f = fopen("C:\\DOCS\\B.TXT", "rb");
    ASSERT_NE(f, nullptr);
    char line[32];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "first in name order");
    fclose(f);

    // A name made after the listing was read is found, and a deleted one is gone.
    f = fopen("C:\\DOCS\\NONE.TXT", "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The kept listing has no NONE.TXT, but the new file has the upper-case spelling, which
    // match() tries before the listing.
    EXPECT_EQ(access("C:\\DOCS\\NONE.TXT", 0), 0);
    ASSERT_EQ(unlink("C:\\DOCS\\A.TXT"), 0);
    EXPECT_FALSE(exists("C/docs/a.txt"));
    EXPECT_EQ(access("C:\\DOCS\\A.TXT", 0), -1);
    EXPECT_EQ(dos().last_error(), paths::file_not_found);
    ASSERT_EQ(unlink("C:\\DOCS\\B.TXT"), 0);
    EXPECT_FALSE(exists("C/docs/b.Txt"));
    // With b.Txt gone, a fresh listing leaves b.txt as the match for the same DOS name.
    f = fopen("C:\\DOCS\\B.TXT", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "second");
    fclose(f);

    // A renamed folder is reached by its new name only, its listing with it.
    ASSERT_EQ(rename("C:\\DOCS", "C:\\PAPERS"), 0);
    EXPECT_EQ(access("C:\\DOCS\\B.TXT", 0), -1);
    EXPECT_EQ(dos().last_error(), paths::path_not_found);
    EXPECT_EQ(access("C:\\PAPERS\\B.TXT", 0), 0);
    // A.TXT was deleted before the rename, and must not come back from an old listing.
    EXPECT_EQ(access("C:\\PAPERS\\A.TXT", 0), -1);
}

TEST_F(Paths, LinksInsideTheDriveAreFollowedAndDeletingOneRemovesTheLinkOnly) {
    fs::create_symlink("WINDOWS/SYSTEM.INI", host("C/NEAR.INI"));
    // An absolute link counts as inside when it leads into the drive folder. It is built from the
    // canonical path, the form Drive keeps.
    fs::create_symlink(fs::canonical(host("C/WINDOWS")) / "SYSTEM.INI", host("C/FAR.INI"));
    for (const char* name : {"C:\\NEAR.INI", "C:\\FAR.INI"}) {
        SCOPED_TRACE(name);
        File* f = fopen(name, "rb");
        ASSERT_NE(f, nullptr);
        char line[32];
        ASSERT_NE(fgets(line, sizeof line, f), nullptr);
        EXPECT_STREQ(line, "[boot]\r\n");
        fclose(f);
        EXPECT_EQ(unlink(name), 0);
    }
    EXPECT_FALSE(fs::is_symlink(host("C/NEAR.INI")));
    EXPECT_TRUE(exists("C/WINDOWS/SYSTEM.INI"));
}

// A device is recognised by its base name, whatever folder, extension or letter case comes with
// it, so writing succeeds while no host file appears.
TEST_F(Paths, DeviceNamesAreNeverHostFiles) {
    const char* devices[] = {
        "NUL", "nul", "CON", "PRN", "AUX", "COM1", "LPT1", "NUL.TXT", "C:\\WINDOWS\\NUL", "clock$"};
    for (const char* name : devices) {
        SCOPED_TRACE(name);
        File* f = fopen(name, "w");
        ASSERT_NE(f, nullptr);
        // Of these devices CON alone passes the x on to the console, so the check at the end finds
        // a single x.
        EXPECT_GE(fputs("x", f), 0);
        EXPECT_EQ(fclose(f), 0);
        EXPECT_EQ(unlink(name), -1);
        EXPECT_EQ(mkdir(name), -1);
        EXPECT_EQ(rename("C:\\WINDOWS\\SYSTEM.INI", name), -1);
    }
    // Nothing was created on the host under a device's name.
    for (const auto& entry : fs::recursive_directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find("NUL"), std::string::npos) << entry.path();
    // NUL reads as empty.
    File* f = fopen("NUL", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fgetc(f), EOF);
    EXPECT_TRUE(feof(f));
    fclose(f);
    // CON is standard output.
    f = fopen("CON", "w");
    fputs("on the console\n", f);
    fclose(f);
    EXPECT_EQ(dos().console(), "xon the console\n"); // the x from the loop above
}

TEST_F(Paths, NamesMatchWithoutRegardToCaseAndNewNamesAreUpperCase) {
    write("C/progs/win.ini", "lower\r\n");
    write("C/Mixed.Txt", "mixed");
    File* f = fopen("C:\\PROGS\\WIN.INI", "rb");
    ASSERT_NE(f, nullptr);
    char line[32];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "lower\r\n");
    fclose(f);
    EXPECT_EQ(access("c:\\mIxEd.tXt", 0), 0);

    // Writing an existing file keeps its host name; a new one is upper case.
    f = fopen("c:\\mixed.txt", "w");
    fclose(f);
    EXPECT_TRUE(exists("C/Mixed.Txt"));
    EXPECT_FALSE(exists("C/MIXED.TXT"));
    f = fopen("c:\\Progs\\new.ini", "w");
    fclose(f);
    EXPECT_TRUE(exists("C/progs/NEW.INI"));
    EXPECT_EQ(mkdir("c:\\temp"), 0);
    EXPECT_TRUE(fs::is_directory(host("C/TEMP")));
    EXPECT_EQ(rename("c:\\mixed.txt", "c:\\renamed.txt"), 0);
    EXPECT_TRUE(exists("C/RENAMED.TXT"));
    // The drive folder itself may be lower case.
    fs::create_directories(host("d"));
    // Drives count from 1 for A, so 4 is D. 'd:x.txt' has no separator after the colon and so
    // starts in that drive's current directory, here its root.
    EXPECT_EQ(_chdrive(4), 0);
    f = fopen("d:x.txt", "w");
    fclose(f);
    EXPECT_TRUE(exists("d/X.TXT"));
}

// A colon counts as a drive mark in second place and nowhere else, so 'C:\A:B' is a bad name.
TEST_F(Paths, BadNamesAreRefused) {
    const char* bad[] = {"",        "C:\\A\\\\B", "C:\\WIN*.INI", "C:\\A?",  "C:\\A|B",
                         "C:\\A<B", "C:\\...",    "C:\\A:B",      "C:\\A\"B"};
    for (const char* path : bad) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fopen(path, "w"), nullptr);
        EXPECT_EQ(mkdir(path), -1);
    }
    EXPECT_EQ(fs::directory_iterator(host("C/WINDOWS")) == fs::directory_iterator(), false);
    std::size_t entries = 0;
    // Counting entries also catches a file made under some altered name, which a search for the
    // bad name would miss.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(host("C")))
        ++entries;
    EXPECT_EQ(entries, 1u); // WINDOWS only
}

// absolute() does not touch the host, so these cases need no PC folder, just a made-up current
// directory: WINDOWS on C and the root elsewhere. Case 6 removes WINDOWS and ends at the root;
// case 7 needs a second '..' and is refused.
TEST(PathText, AbsoluteFormsOfAPath) {
    const auto cwd_of = [](char drive) {
        return drive == 'C' ? std::vector<std::string>{"WINDOWS"} : std::vector<std::string>{};
    };
    struct Case {
        const char* path;
        const char* absolute; // nullptr: refused
    } cases[] = {
        {"system.ini", "C:\\WINDOWS\\SYSTEM.INI"}, // 0
        {"\\", "C:\\"},                            // 1
        {"a:", "A:\\"},                            // 2
        {"c:", "C:\\WINDOWS"},                     // 3
        {"C:\\WINDOWS\\", "C:\\WINDOWS"},          // 4
        {".\\X\\.\\Y", "C:\\WINDOWS\\X\\Y"},       // 5
        {"..", "C:\\"},                            // 6
        {"..\\..", nullptr},                       // 7
        {"a:/dir/f.txt", "A:\\DIR\\F.TXT"},        // 8
        {"C:\\\\X", nullptr},                      // 9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        const auto result = paths::absolute(c.path, 'C', cwd_of, error);
        if (!c.absolute) {
            EXPECT_FALSE(result);
            EXPECT_EQ(error, paths::path_not_found);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->text(), c.absolute);
        }
    }
}

} // namespace
} // namespace dos
