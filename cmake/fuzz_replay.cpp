// Runs a fuzz target without libFuzzer, so every build's test suite exercises it: each seed
// file of the folders named on the command line as it is, then a fixed number of mutations of
// it (bytes changed, inserted or removed, the input cut short or doubled), from a fixed random
// seed so a failure repeats. A target reports a fault by crashing or aborting.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int mutations_per_seed = 2000;

std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
        const auto at = bytes.empty() ? 0 : random() % bytes.size();
        switch (random() % 6) {
        case 0:
            if (!bytes.empty()) bytes[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            break;
        case 1:
            if (!bytes.empty()) bytes[at] = static_cast<std::uint8_t>(random());
            break;
        case 2:
            bytes.insert(bytes.begin() + static_cast<long>(at),
                         static_cast<std::uint8_t>(random()));
            break;
        case 3:
            if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<long>(at));
            break;
        case 4: bytes.resize(at); break;
        case 5:
            bytes.insert(bytes.end(), bytes.begin(), bytes.begin() + static_cast<long>(at));
            break;
        }
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    std::mt19937 random(20261222);
    int seeds = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> seed{std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
            LLVMFuzzerTestOneInput(seed.data(), seed.size());
            for (int m = 0; m < mutations_per_seed; ++m) {
                const auto input = mutate(seed, random);
                LLVMFuzzerTestOneInput(input.data(), input.size());
            }
            ++seeds;
        }
    }
    if (seeds == 0) {
        std::fprintf(stderr, "no seed files\n");
        return 1;
    }
    std::printf("%d seeds, %d inputs each: no fault\n", seeds, mutations_per_seed + 1);
    return 0;
}
