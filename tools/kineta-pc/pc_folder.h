// PC folders: the machine file, one folder per drive (A/, C/, ...) and nvram/. They are made
// from the built-in templates (machines/), and the product's files on the installation disk
// A: are refreshed from the build at every run.
#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace launcher {

// Bad outside input (a command line, a folder, a key script): the run stops before it touched
// anything, with exit status 2.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* machine_file_name = "machine.toml";
inline constexpr const char* default_template = "complete";

// Throws InputError unless `folder` holds a machine file.
void require_pc_folder(const std::filesystem::path& folder);

struct TemplateInfo {
    std::string name;        // the template's folder name, "complete"
    std::string description; // its machine file's `name`
    std::filesystem::path folder;
};

// The built-in templates, by name. The folder comes from the build (KINETA_MACHINES_DIR).
std::filesystem::path templates_folder();
std::vector<TemplateInfo> list_templates(const std::filesystem::path& templates);
// Throws InputError naming the templates there are.
TemplateInfo find_template(const std::filesystem::path& templates, const std::string& name);

// Makes a PC folder at `target` (missing or an empty folder) from a template: its drives and
// machine file copied, what its template.toml lists made, nvram/ empty, the product's files
// on A:. Throws InputError when `target` is taken or the template is bad; leaves nothing
// half made.
void make_pc_folder(const std::filesystem::path& target, const TemplateInfo& from);

// The product's files on A: as the build has them; a file is rewritten only when its content
// differs. A file already there under another letter case keeps its name.
void refresh_product_files(const std::filesystem::path& folder);

// A file as the product's build provides it: its DOS name on A: and its bytes.
struct ProductFile {
    std::string name;
    std::string bytes;
};
std::vector<ProductFile> product_files();

// $XDG_DATA_HOME/kineta-pc/default, or ~/.local/share/kineta-pc/default.
std::filesystem::path default_pc_folder();

} // namespace launcher
