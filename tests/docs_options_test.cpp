// The docs name every option the launcher's help lists, so an option added to the code without
// its documentation fails the suite.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace scenario {
namespace {

std::set<std::string> options_in(const std::string& text) {
    // A name must end in a letter, so punctuation or a hyphen after it is left out:
    // "--report=FILE" gives "--report".
    static const std::regex option(R"(--[a-z][a-z-]*[a-z])");
    std::set<std::string> found;
    for (std::sregex_iterator at(text.begin(), text.end(), option), end; at != end; ++at)
        found.insert(at->str());
    return found;
}

// The check goes one way: an option that is documented but not in the help does not fail it.
TEST(DocsOptions, EveryOptionOfTheHelpIsDocumented) {
    TempDir dir;
    struct Case {
        const char* command;
        const char* doc;
    } cases[] = {
        {"run", "docs/running.md"},
        {"new", "docs/pc-folder.md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Result help = kineta_pc({c.command, "--help"}, dir.path());
        ASSERT_EQ(help.status, 0) << help.err;
        const std::set<std::string> listed = options_in(help.out);
        // An empty list would let the loop below pass without checking anything.
        ASSERT_FALSE(listed.empty()) << help.out;
        const std::set<std::string> documented =
            options_in(read_file(std::filesystem::path(KINETA_SOURCE_DIR) / c.doc));
        for (const std::string& option : listed) {
            // The help option itself need not be described in the page.
            if (option == "--help") continue;
            EXPECT_TRUE(documented.contains(option)) << option;
        }
    }
}

} // namespace
} // namespace scenario
