// Outside input made at random (fixed seeds, so every run is the same): the parsers never
// crash and never accept less than they say, and no DOS path of any shape leads outside its
// drive's folder.
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/stub.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace dos {
namespace {

namespace fs = std::filesystem;

// The length runs from 0 to `longest` inclusive. The alphabet must not be empty, or size() - 1
// wraps round to a huge index. A character listed twice is drawn twice as often.
std::string random_text(std::mt19937& random, std::string_view alphabet, std::size_t longest) {
    std::uniform_int_distribution<std::size_t> length(0, longest);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string text(length(random), ' ');
    for (char& c : text)
        c = alphabet[pick(random)];
    return text;
}

TEST(RandomInput, KeyScriptErrorsPointAtTheirToken) {
    std::mt19937 random(1994);
    // Pieces of key names, separators and one byte above ASCII, so that texts come close to valid
    // scripts.
    constexpr std::string_view alphabet = "EnterFfPpgUuDd+#0x1aA9:Click \"\n\t\\\xE9";
    for (int i = 0; i < 5000; ++i) {
        const std::string text = random_text(random, alphabet, 40);
        SCOPED_TRACE(text);
        const KeyScript script = parse_key_script(text);
        if (script.ok()) continue;
        const KeyScriptError& e = *script.error;
        // Checked first and fatally, because substr throws when the offset lies past the end of
        // the text.
        ASSERT_LE(e.offset + e.token.size(), text.size());
        EXPECT_EQ(text.substr(e.offset, e.token.size()), e.token);
        EXPECT_FALSE(e.token.empty());
        const auto newlines = static_cast<std::size_t>(
            std::count(text.begin(), text.begin() + static_cast<long>(e.offset), '\n'));
        EXPECT_EQ(e.line, newlines + 1);
        EXPECT_TRUE(script.keys.empty());
    }
}

TEST(RandomInput, StubParsingNeverAcceptsAHalfStub) {
    std::mt19937 random(3110);
    constexpr std::string_view alphabet = "programdriversion=0x12 \r\n;";
    for (int i = 0; i < 5000; ++i) {
        // The header line is fixed, so the random part falls on the lines that follow it.
        const std::string text = "KINETA-PC STUB\n" + random_text(random, alphabet, 60);
        SCOPED_TRACE(text);
        const auto stub = parse_stub(text);
        if (!stub) continue;
        EXPECT_FALSE(stub->name.empty());
        // Written back and read again, it stands for the same thing.
        const std::string again = stub->kind == Stub::Kind::Program
                                      ? program_stub(stub->name)
                                      : driver_stub(stub->name, stub->version);
        // Both sides are optionals, so a rewritten stub that no longer parses fails here too.
        EXPECT_EQ(parse_stub(again), stub);
    }
}

class RandomPaths : public testing::TestPc {};

TEST_F(RandomPaths, NoPathLeadsOutsideItsDrive) {
    const fs::path outside = folder().string() + "-outside";
    fs::create_directories(outside / "D");
    fs::create_directories(host("C/WIN"));
    // Host links that tempt a path out: OUT and WIN\D lead to the outside folder, C:\A leads to
    // the other drive, and UP climbs three levels from C/WIN, past the drive's own folder.
    fs::create_directory_symlink(outside, host("C/OUT"));
    fs::create_directory_symlink(outside / "D", host("C/WIN/D"));
    fs::create_directory_symlink(host("A"), host("C/A"));
    fs::create_symlink("../../..", host("C/WIN/UP"));
    // The roots are made canonical because the paths compared with them have their links resolved;
    // a root reached through a link would otherwise never match.
    const fs::path roots[] = {fs::canonical(host("A")), fs::canonical(host("C"))};
    const auto inside = [&](const fs::path& p) {
        // The weak form accepts a path whose last parts do not exist yet, as with a file about to
        // be created.
        const fs::path real = fs::weakly_canonical(p);
        for (const auto& root : roots) {
            // Compares whole components, so a sibling folder whose name merely begins with the
            // root's name does not count as inside.
            const auto [r, q] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
            if (r == root.end()) return true;
        }
        return false;
    };

    std::mt19937 random(1031);
    const std::string_view pieces[] = {
        "..", ".",  "\\", "/",     "C:",  "A:",  "c:", "WIN",  "win",  "OUT",
        "D",  "UP", "A",  "X.TXT", "NUL", "...", "*",  "/tmp", "\\\\", ":"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(1, 8);
    int resolved = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string path;
        for (int n = count(random); n > 0; --n)
            path += pieces[pick(random)];
        SCOPED_TRACE(path);
        if (const auto where = dos().host_path(path)) {
            EXPECT_TRUE(inside(*where)) << *where;
            ++resolved;
        }
        // Really creates files and directories, so the count below tests the operations themselves
        // and not just host_path's answer. Failures are expected and ignored.
        if (File* f = fopen(path.c_str(), "wb")) fclose(f);
        mkdir(path.c_str());
    }
    EXPECT_GT(resolved, 300); // the walk reached the drives, not only refusals
    // Nothing was made outside.
    std::size_t entries = 0;
    // The iterator does not follow directory links, and anything made inside D would be counted as
    // well.
    for ([[maybe_unused]] const auto& e : fs::recursive_directory_iterator(outside))
        ++entries;
    EXPECT_EQ(entries, 1u); // D
    fs::remove_all(outside);
}

} // namespace
} // namespace dos
