/*
 * Turns sightings of the screen into a list with no two equal neighbours. A look needs two equal
 * sightings in a row before it keeps a page, a keep needs one, and a pending candidate never
 * survives a keep or a cut.
 */
#include "tools/kineta-pc/screen_history.h"

#include <utility>

namespace launcher {

std::string_view why_name(ScreenWhy why) {
    switch (why) {
    case ScreenWhy::Key: return "key";
    case ScreenWhy::Notice: return "notice";
    case ScreenWhy::End: return "end";
    }
    return "notice";
}

bool ScreenHistory::is_last(const conio::TextPage& page) const {
    return !kept_.empty() && kept_.back().page.same_cells(page);
}

void ScreenHistory::look(const conio::TextPage& page, pc::timing::Nanoseconds now) {
    if (is_last(page)) {
        candidate_.reset();
        return;
    }
    if (candidate_ && candidate_->page.same_cells(page)) {
        // The time is the candidate's, not now: equal looks at 10 ms and 20 ms keep the page at
        // 10. The division drops any part of a millisecond.
        kept_.push_back({candidate_->at / 1'000'000, ScreenWhy::Notice, page});
        candidate_.reset();
        return;
    }
    candidate_ = Seen{page, now};
}

void ScreenHistory::keep(const conio::TextPage& page, pc::timing::Nanoseconds now, ScreenWhy why) {
    candidate_.reset();
    if (is_last(page)) {
        // A notice that then waited for a key is a screen that waits for a key.
        if (why == ScreenWhy::Key) kept_.back().why = ScreenWhy::Key;
        return;
    }
    kept_.push_back({now / 1'000'000, why, page});
}

std::vector<KeptScreen> ScreenHistory::cut() {
    candidate_.reset();
    return std::exchange(kept_, {});
}

} // namespace launcher
