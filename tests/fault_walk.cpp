// Every file operation of a whole installation struck by each kind of fault, then the
// installation run again: every file as a clean installation leaves it. Long (some 20 minutes
// with five jobs): not in `make test`; `make test-long` runs it.
#include "tests/fault_installation.h"

#include <gtest/gtest.h>

namespace scenario {
namespace {

class FaultWalk : public ::testing::TestWithParam<const char*> {};

TEST_P(FaultWalk, EveryOperationThenTheInstallationAgain) {
    const std::uint64_t total = installation_operations();
    ASSERT_GT(total, 0u);
    // Every operation is walked, and every one that goes wrong is listed in one failure.
    std::string wrong;
    for (std::uint64_t n = 1; n <= total; ++n) {
        const std::string fault = std::string(GetParam()) + "@" + std::to_string(n);
        if (const std::string what = fault_then_reinstall(fault); !what.empty())
            wrong += fault + ": " + what + "\n";
    }
    EXPECT_EQ(wrong, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultWalk,
                         ::testing::Values("power-cut", "not-found", "write-protected", "io-error",
                                           "disk-full"),
                         [](const auto& kind) {
                             std::string name = kind.param;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
} // namespace scenario
