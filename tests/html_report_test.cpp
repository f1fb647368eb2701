// The HTML report in a real browser: a whole installation run with --html, the page loaded
// from its file by headless Chromium, and what the browser made of it read back: the DOM after
// the page's script ran (--dump-dom), and a screenshot of the page as it renders.
#include "tests/scenario.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>

#include <unistd.h>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Setup: Up takes "NTSC CCIR", Enter confirms it, any key at the restart notice reboots; the
// Windows side: n (no switcher configuration), Enter (colour bars), n (no reset), Enter.
constexpr char installation_keys[] = "Up Enter Enter n Enter n Enter";

// Chromium, with a profile of its own per start so that tests that run at once share none,
// and none of its own network traffic (the page must need none). Only root has to go without
// the sandbox, which Chromium refuses to start as root with. Gives what it wrote to standard
// output.
std::string chromium(const TempDir& dir, const std::string& options, const std::string& url) {
    const std::string command =
        std::string("timeout 120 chromium --headless --disable-gpu --hide-scrollbars "
                    "--no-first-run --disable-background-networking --disable-component-update "
                    "--disable-sync --disable-quic ") +
        (geteuid() == 0 ? "--no-sandbox " : "") + "--user-data-dir='" + (dir / "profile").string() +
        "' " + options + " '" + url + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot start: " << command;
        return {};
    }
    std::string out;
    std::array<char, 65536> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    return out;
}

struct Installation {
    PcRun run;
    fs::path page;
};

Installation install(const TempDir& dir) {
    const fs::path pc = new_pc(dir, "pc");
    Installation installed{{}, dir / "run.html"};
    installed.run = run_pc(dir, pc, installation_keys, {"--html", installed.page.string()});
    EXPECT_EQ(installed.run.result.status, 0) << installed.run.result.err;
    EXPECT_TRUE(fs::exists(installed.page));
    return installed;
}

// The text of the element with this id, as the browser left it.
std::string text_of(const std::string& dom, const std::string& id) {
    std::smatch found;
    if (!std::regex_search(dom, found, std::regex("id=\"" + id + "\"[^>]*>([^<]*)<")))
        return "(no element " + id + ")";
    return found[1];
}

TEST(HtmlReport, BrowserShowsTheScreensAndTheRecord) {
    TempDir dir;
    const Installation installed = install(dir);
    std::size_t screens = 0;
    for (const auto& run : installed.run.report["runs"])
        screens += run.contains("screens") ? run["screens"].size() : 1;
    ASSERT_GE(screens, 3u);

    // The address opens the second screen: the script ran, showed it and hid the others.
    const std::string dom =
        chromium(dir, "--dump-dom", "file://" + installed.page.string() + "#screen-2");
    ASSERT_TRUE(has(dom, "</html>")) << "the browser gave no page";
    EXPECT_EQ(text_of(dom, "screen-counter"), "Screen 2 of " + std::to_string(screens));
    for (std::size_t n = 1; n <= screens; ++n) {
        SCOPED_TRACE(n);
        const std::string open = "<figure id=\"screen-" + std::to_string(n) + "\"";
        EXPECT_TRUE(has(dom, open + (n == 2 ? ">" : " hidden=\"\">")));
    }
    // The restart notice of the first boot in its colours, red on light grey, on the screen's
    // yellow on blue frame.
    EXPECT_TRUE(has(dom, "<span class=\"f4 b7\">║ The KN-TABLO32 driver is now installed."));
    EXPECT_TRUE(has(dom, "<pre class=\"vga\"><span class=\"fE b1\">╔═══"));

    // The record setup wrote for the CCIR choice, decoded beside its words.
    EXPECT_EQ(text_of(dom, "record-valid"), "yes");
    EXPECT_EQ(text_of(dom, "record-pixel-format"), "CCIR (720 pixels a line)");
    const auto& words = installed.run.report["eeprom"];
    ASSERT_EQ(words.size(), 64u);
    char checksum[32];
    std::snprintf(checksum, sizeof checksum, "word 63: checksum\">%04X<",
                  words[63].get<unsigned>());
    EXPECT_TRUE(has(dom, checksum));

    // The record holds only the pixels; on the template's PAL graphics card they make type 3.
    EXPECT_EQ(text_of(dom, "record-type"), "3");
    EXPECT_EQ(text_of(dom, "record-name"), "PAL CCIR");

    // The diff of CONFIG.SYS: setup's driver line and its remark added after the template's
    // last lines, which stand as context.
    const std::size_t config = dom.find("<div class=\"file-diff\" data-path=\"C:\\CONFIG.SYS\">");
    ASSERT_NE(config, std::string::npos) << "no diff of CONFIG.SYS";
    const std::string diff = dom.substr(config, dom.find("</div>", config) - config);
    EXPECT_TRUE(has(diff, "<span class=\"head\">--- C:\\CONFIG.SYS</span>")) << diff;
    EXPECT_TRUE(has(diff, "<span class=\"hunk\">@@ ")) << diff;
    EXPECT_TRUE(has(diff, "<span> SHELL=C:\\COMMAND.COM")) << diff;
    EXPECT_TRUE(has(diff, "<span class=\"add\">+device = C:\\KINDRV.SYS NTSC CCIR HARD")) << diff;

    // The Windows part: the first DDE command and the answer to the switcher question.
    EXPECT_TRUE(has(dom, "<code>[CreateGroup(Vendax Kineta)]</code> <span class=\"positive\">"));
    EXPECT_TRUE(has(dom, "switcher card now?</q> <span class=\"end\">answered No</span>"));
}

// The flip-book driven as a reader drives it: the arrow keys and the two buttons, each step's
// counter written into the page by a script added after the page's own, for --dump-dom.
TEST(HtmlReport, ArrowKeysAndButtonsTurnThePages) {
    TempDir dir;
    const Installation installed = install(dir);
    std::string page = read_file(installed.page);
    const std::size_t end = page.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    page.insert(end, R"(<script>
var steps = [];
function step() { steps.push(document.getElementById('screen-counter').textContent + ' ' +
    document.querySelectorAll('.flipbook figure:not([hidden])').length); }
function key(name) { document.dispatchEvent(new KeyboardEvent('keydown', {key: name})); step(); }
function press(id) { document.getElementById(id).click(); step(); }
key('ArrowRight'); press('screen-next'); key('ArrowLeft'); press('screen-previous');
press('screen-previous'); key('ArrowLeft'); key('End');
var out = document.createElement('p'); out.id = 'steps'; out.textContent = steps.join('|');
document.body.appendChild(out);
</script>
)");
    const fs::path driven = dir / "driven.html";
    write_file(driven, page);
    const std::string dom = chromium(dir, "--dump-dom", "file://" + driven.string());
    std::size_t screens = 0;
    for (const auto& run : installed.run.report["runs"])
        screens += run["screens"].size();
    const std::string of = " of " + std::to_string(screens) + " 1";
    // From the first screen: on, on, back, back, and at the first screen nothing goes further
    // back; other keys do nothing. One screen shows at a time.
    EXPECT_EQ(text_of(dom, "steps"), "Screen 2" + of + "|Screen 3" + of + "|Screen 2" + of +
                                         "|Screen 1" + of + "|Screen 1" + of + "|Screen 1" + of +
                                         "|Screen 1" + of);
}

// The pixels of a PNG file as RGB, with its size; empty when it cannot be read.
struct Picture {
    png_uint_32 width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Picture read_png(const fs::path& path) {
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

TEST(HtmlReport, PageRendersWithTheScreenInItsColours) {
    TempDir dir;
    const Installation installed = install(dir);
    // The first kept screen of the installation screen, whose background is blue.
    std::size_t shown = 0, blue_screen = 0;
    for (const auto& run : installed.run.report["runs"])
        for (const auto& screen : run["screens"]) {
            ++shown;
            if (!blue_screen && screen["attrs"][0].get<std::string>().starts_with("1"))
                blue_screen = shown;
        }
    ASSERT_NE(blue_screen, 0u) << "no screen with a blue background";

    const fs::path shot = dir / "page.png";
    chromium(dir, "--window-size=1000,2400 --screenshot='" + shot.string() + "'",
             "file://" + installed.page.string() + "#screen-" + std::to_string(blue_screen));
    const Picture picture = read_png(shot);
    ASSERT_EQ(picture.width, 1000u) << "no screenshot at " << shot;
    ASSERT_EQ(picture.height, 2400u);
    // That screen is drawn: its VGA blue (00 00 AA) fills much of the page.
    std::size_t blue = 0;
    for (std::size_t at = 0; at + 2 < picture.rgb.size(); at += 3)
        blue +=
            picture.rgb[at] == 0x00 && picture.rgb[at + 1] == 0x00 && picture.rgb[at + 2] == 0xAA;
    EXPECT_GT(blue, 100'000u) << "the screen's background is missing from " << shot;
}

} // namespace
} // namespace scenario
