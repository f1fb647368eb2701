// The README shows the first screen of the default run, as a picture and as text: both must be
// what the launcher draws today.
#include "tests/scenario.h"

#include <png.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace scenario {
namespace {

const fs::path project = fs::path(KINETA_FIXTURES).parent_path().parent_path();

// A PNG file's pixels as RGB bytes; empty when it cannot be read.
std::vector<png_byte> png_pixels(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
    width = image.width;
    height = image.height;
    return bytes;
}

TEST(ReadmePicture, IsTheFirstScreenOfTheDefaultRun) {
    TempDir dir;
    // The default PC is made from the default template, as this one.
    const auto pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, "", {"--screenshot", (dir / "first.png").string()});
    ASSERT_EQ(run.result.status, 3) << run.result.err;

    unsigned width = 0, height = 0, readme_width = 0, readme_height = 0;
    const auto drawn = png_pixels(dir / "first.png", width, height);
    const auto shown =
        png_pixels(project / "docs" / "images" / "first-screen.png", readme_width, readme_height);
    ASSERT_FALSE(drawn.empty());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(readme_width, width);
    EXPECT_EQ(readme_height, height);
    EXPECT_TRUE(drawn == shown) << "make docs/images/first-screen.png anew (docs/running.md)";

    // The text picture: the screen's rows as --screen writes them, the blank last row left out.
    std::string text = run.screen;
    const std::string blank_row = std::string(80, ' ') + "\n";
    if (text.ends_with(blank_row)) text.resize(text.size() - blank_row.size());
    const std::string readme = read_file(project / "README.md");
    EXPECT_TRUE(has(readme, "```\n" + text + "```\n")) << text;
}

} // namespace
} // namespace scenario
