// The nearest of a list of names to a misspelt one, for "did you mean ...?".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Edits (a letter left out, added, changed, or two neighbours swapped) that turn `a` into `b`,
// letter case aside.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate fewest edits away from `word`, when it is near enough to be a slip of the
// fingers (at most a third of the longer word's letters, at least 2); the first on a tie.
std::optional<std::string> nearest(std::string_view word,
                                   const std::vector<std::string>& candidates);

} // namespace launcher
