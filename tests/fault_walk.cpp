// Every file operation of a whole installation struck by each kind of fault, then the
// installation run again: every file as a clean installation leaves it. Long (some 10 minutes
// with ten jobs): not in `make test`; `make test-long` runs it.
#include "tests/fault_installation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

namespace scenario {
namespace {

// Each kind's walk in halves, so that ctest runs them side by side.
constexpr std::uint64_t parts = 2;

class FaultWalk : public ::testing::TestWithParam<std::tuple<const char*, std::uint64_t>> {};

TEST_P(FaultWalk, EveryOperationThenTheInstallationAgain) {
    const auto [kind, part] = GetParam();
    const std::uint64_t total = installation_operations();
    ASSERT_GT(total, 0u);
    // Every operation of this part is walked, and every one that goes wrong is listed in one
    // failure.
    std::string wrong;
    for (std::uint64_t n = 1 + part * total / parts; n <= (part + 1) * total / parts; ++n) {
        const std::string fault = std::string(kind) + "@" + std::to_string(n);
        if (const std::string what = fault_then_reinstall(fault); !what.empty())
            wrong += fault + ": " + what + "\n";
    }
    EXPECT_EQ(wrong, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, FaultWalk,
                         ::testing::Combine(::testing::Values("power-cut", "not-found",
                                                              "write-protected", "io-error",
                                                              "disk-full"),
                                            ::testing::Range(std::uint64_t{0}, parts)),
                         [](const auto& param) {
                             std::string name = std::get<0>(param.param);
                             std::erase(name, '-');
                             return name + "_part" + std::to_string(std::get<1>(param.param) + 1);
                         });

} // namespace
} // namespace scenario
