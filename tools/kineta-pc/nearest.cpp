/*
 * Measures how far apart two names are and picks the closest one from a list. nearest runs
 * edit_distance on the word against each candidate in list order, dropping those beyond a limit
 * that grows with the longer name. No state is kept between calls.
 */
#include "tools/kineta-pc/nearest.h"

#include <algorithm>
#include <cctype>

namespace launcher {

namespace {

bool same(char a, char b) {
    // tolower is undefined for a negative char, hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
}

} // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the optimal string alignment table: two back for a swap.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = same(a[i - 1], b[j - 1]) ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + change});
            // before holds row i - 2 only once i > 1. From kyes to keys the swap costs 1, two
            // changes 2.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(previous);
        previous.swap(row);
    }
    // The last swap put the final row here; for an empty a it is still row 0, giving b.size().
    return previous[b.size()];
}

std::optional<std::string> nearest(std::string_view word,
                                   const std::vector<std::string>& candidates) {
    std::optional<std::string> best;
    std::size_t best_distance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = edit_distance(word, candidate);
        // Lengths of 11 and 10 allow 3 edits, 7 and 6 only 2.
        const std::size_t limit =
            std::max<std::size_t>(2, std::max(word.size(), candidate.size()) / 3);
        if (distance > limit || (best && distance >= best_distance)) continue;
        best = candidate;
        best_distance = distance;
    }
    return best;
}

} // namespace launcher
