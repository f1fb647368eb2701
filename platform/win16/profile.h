// Initialisation files as the profile functions see them: lines kept as they stand, sections
// and keys found without regard to case, values with their surrounding blanks removed.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win16 {

class Profile {
  public:
    // Reads a DOS file in text mode; a missing file is an empty profile, and so is one that
    // cannot be read. Changes nothing on the disk (safe_file.h: readable_path).
    static Profile read(const std::string& dos_path);
    // The same for a profile about to be changed, after its own interrupted rewrite, if any,
    // is settled: nullopt when the file is there but cannot be read whole, so that nothing of
    // it is written back lost.
    static std::optional<Profile> load(const std::string& dos_path);
    static Profile parse(std::string_view text);
    // The file in text mode; false when it could not be written.
    bool write(const std::string& dos_path) const;
    std::string text() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> sections() const;
    void set(std::string_view section, std::string_view key, std::string_view value);
    void remove_key(std::string_view section, std::string_view key);
    void remove_section(std::string_view section);

  private:
    static std::optional<Profile> read_text(const std::string& dos_path);
    // Index of the section's header line, or -1.
    int find_section(std::string_view section) const;
    // Index of the key's line within the section starting at header `start`, or -1.
    int find_key(int start, std::string_view key) const;
    int section_end(int start) const;

    std::vector<std::string> lines_;
};

// 'PROGMAN.INI' -> 'C:\WINDOWS\PROGMAN.INI'; a name with a drive or a backslash stays as it is.
std::string profile_path(std::string_view file);

} // namespace win16
