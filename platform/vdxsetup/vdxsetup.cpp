// The Windows-side setup program, step by step:
//   1. reads KHCINS.INI in the Windows directory (the board set's video standard);
//   2. loads SETUPAUX.DLL and, when it is there, NVRESET.DLL (along the Windows search order,
//      which includes its own directory, the installation disk);
//   3. GETWINVERSION: stops with a message when Windows is too old;
//   4. CHERCHEKINETA: the directory of a previous installation, else C:\KINETA;
//   5. copies KINETAHC.EXE, DECKCONF.EXE, SNDLEVEL.EXE and VIEWFLIP.EXE there from its disk;
//   6. asks whether to configure the switcher card: SWITCHERC;
//   7. MODIFIERGROUPE with that directory and VIEWFLIP's argument "/PAL" or "/NTSC";
//   8. SELECTCOLORBAR, the answer kept in KINETAHC.INI beside the programs;
//   9. with NVRESET: asks whether to reset the board-set type: JEXZAP;
//  10. says the installation is complete and exits Windows.
#include "platform/vdxsetup/vdxsetup.h"

#include "platform/dos/dos.h"
#include "platform/win16/win16.h"

#include <cstring>

namespace vdxsetup {

namespace {

constexpr char caption[] = "KINETA Homespun Composer Setup";
constexpr char default_directory[] = "C:\\KINETA";
// The temporary name of a copy, in the directory it is copied to.
constexpr char copy_name[] = "VDX_COPY.VDX";
const char* const programs[] = {"KINETAHC.EXE", "DECKCONF.EXE", "VIEWFLIP.EXE", "SNDLEVEL.EXE"};
constexpr WORD size_ids[] = {8002, 8003, 8004, 8005};

// Stores the low byte first and drops anything above 16 bits: 0x1234 becomes 34 12. The vector
// must already reach past at + 1, since nothing is resized here.
void put_word(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
unsigned word_at(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}

// The result has no trailing backslash, so callers add their own: "A:\SETUP.EXE" gives "A:". A
// path without a backslash gives an empty string.
std::string directory_of(std::string_view path) {
    const auto slash = path.find_last_of('\\');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Returns -1 when the file cannot be opened; vdxsetup_main passes that value on in the size
// variable.
long file_size(const std::string& path) {
    dos::File* f = dos::fopen(path.c_str(), "rb");
    if (!f) return -1;
    const long n = dos::filelength(f);
    dos::fclose(f);
    return n;
}

// The copy is written under a temporary name beside the program and renamed into place once
// it is complete, as setup copies its files: wherever the power goes, the program is there
// whole (the old copy or the new one) or not at all, never cut short. A temporary copy left
// by a cut is overwritten by the next one.
bool copy_file(const std::string& from, const std::string& to) {
    const std::string temporary = directory_of(to) + "\\" + copy_name;
    dos::File* in = dos::fopen(from.c_str(), "rb");
    if (!in) return false;
    dos::File* out = dos::fopen(temporary.c_str(), "wb");
    if (!out) {
        dos::fclose(in);
        return false;
    }
    char chunk[4096];
    std::size_t n;
    bool ok = true;
    while (ok && (n = dos::fread(chunk, 1, sizeof chunk, in)) > 0)
        ok = dos::fwrite(chunk, 1, n, out) == n;
    ok = ok && dos::ferror(in) == 0;
    dos::fclose(in);
    ok = dos::fclose(out) == 0 && ok;
    if (ok && dos::access(to.c_str(), 0) == 0) ok = dos::unlink(to.c_str()) == 0;
    if (ok) ok = dos::rename(temporary.c_str(), to.c_str()) == 0;
    if (!ok) dos::unlink(temporary.c_str());
    return ok;
}

// MKDIR of each level of a path such as C:\KINETA\BIN.
void make_directories(const std::string& path) {
    // Starts at 3 to skip the drive and root "C:\". For C:\KINETA\BIN it makes C:\KINETA at the
    // backslash at index 9, then the full path at its end. Results are ignored because a level may
    // already exist.
    for (std::size_t at = 3; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '\\') dos::mkdir(path.substr(0, at).c_str());
}

LRESULT window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return win16::DefWindowProc(hwnd, message, wparam, lparam);
}

} // namespace

// Appends one 258-byte entry: 256 bytes of zero-padded text, then the id. The buffer's first word
// is the number of entries, raised last. An id already present is not replaced; string() finds the
// newer entry.
void VariableTables::add_string(WORD id, std::string_view text) {
    const std::size_t at = strings_.size();
    strings_.resize(at + 258, 0);
    // The cut at 255 characters leaves at least one zero byte to end the text.
    std::memcpy(strings_.data() + at, text.data(), std::min<std::size_t>(text.size(), 255));
    put_word(strings_, at + 256, id);
    put_word(strings_, 0, word_at(strings_, 0) + 1);
}

// Appends one 6-byte entry: the value in four bytes, low byte first, then the id. Id 1000 with
// value 0 becomes 00 00 00 00 E8 03.
void VariableTables::add_number(WORD id, std::int32_t value) {
    const std::size_t at = numbers_.size();
    numbers_.resize(at + 6, 0);
    const auto v = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b)
        numbers_[at + static_cast<std::size_t>(b)] = static_cast<unsigned char>(v >> (8 * b));
    put_word(numbers_, at + 4, id);
    put_word(numbers_, 0, word_at(numbers_, 0) + 1);
}

// Decodes the raw buffers into separate entries, so a copy taken before a script call keeps its
// values while the script changes the tables.
win16::VariableTables VariableTables::snapshot() const {
    win16::VariableTables t;
    for (unsigned i = 0; i < word_at(strings_, 0); ++i) {
        // Entries follow the count word, at offsets 2, 260 and so on. The length search stops at
        // 256 in case a script filled the text without a closing zero.
        const auto* e = strings_.data() + 2 + 258 * i;
        t.strings.push_back({static_cast<WORD>(e[256] | e[257] << 8),
                             std::string(reinterpret_cast<const char*>(e),
                                         strnlen(reinterpret_cast<const char*>(e), 256))});
    }
    for (unsigned i = 0; i < word_at(numbers_, 0); ++i) {
        const auto* e = numbers_.data() + 2 + 6 * i;
        // The top byte is widened to unsigned before its shift, so negative values such as -1 come
        // back intact.
        t.numbers.push_back({static_cast<WORD>(e[4] | e[5] << 8),
                             static_cast<std::int32_t>(e[0] | e[1] << 8 | e[2] << 16 |
                                                       static_cast<std::uint32_t>(e[3]) << 24)});
    }
    return t;
}

// The last entry with the id wins; an unknown id gives an empty string.
std::string VariableTables::string(WORD id) const {
    std::string found;
    for (const auto& s : snapshot().strings)
        if (s.id == id) found = s.text;
    return found;
}

// The fallback is overwritten by each match, so the last entry wins and an absent id returns the
// fallback itself.
std::int32_t VariableTables::number(WORD id, std::int32_t fallback) const {
    for (const auto& n : snapshot().numbers)
        if (n.id == id) fallback = n.value;
    return fallback;
}

// Runs one script procedure and records its tables before and after. Returns -1, with no event
// recorded, when the module lacks the function. Otherwise it returns 0 whatever the script
// answered; that answer is kept in event.result.
LONG call_script(HINSTANCE module, const char* function, HWND window, VariableTables& tables) {
    auto& s = win16::current_system();
    const auto proc = reinterpret_cast<SCRIPTPROC>(win16::GetProcAddress(module, function));
    const win16::Module* m = s.module(module);
    win16::ScriptCallEvent event{m ? m->name : std::string(), function, tables.snapshot(), {}, 0};
    if (!proc) return -1;
    // The script gets the raw buffers and answers by changing them in place, which is why the
    // first snapshot is taken above this call.
    event.result = proc(window, tables.strings(), tables.numbers());
    event.after = tables.snapshot();
    s.record(std::move(event));
    return 0;
}

// The script calls share one VariableTables: values go in before a call and answers are read back
// by id after it. The order matters, since the directory found by CHERCHEKINETA decides where the
// programs are copied, what MODIFIERGROUPE receives and where the colour bar setting is written.
int vdxsetup_main(int argc, char** argv) {
    (void)argc;
    auto& s = win16::current_system();
    const std::string disk = directory_of(argv[0]);

    WNDCLASS wc{};
    wc.lpfnWndProc = window_proc;
    wc.lpszClassName = "VdxSetup";
    win16::RegisterClass(&wc);
    const HWND window = win16::CreateWindow("VdxSetup", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                            0, 0, s.settings().screen_width,
                                            s.settings().screen_height, 0, 0, 0, nullptr);

    char type[16] = {};
    win16::GetPrivateProfileString("BoardSetType", "type", "ntsc", type, sizeof type, "KHCINS.INI");
    // The comparison ignores case, and any type other than "pal", or none at all, counts as NTSC.
    const bool pal = win16::lstrcmpi(type, "pal") == 0;

    const HINSTANCE setupaux = win16::LoadLibrary("SETUPAUX.DLL");
    if (setupaux < 32) {
        win16::MessageBox(window, "Cannot load SETUPAUX.DLL.", caption, MB_OK | MB_ICONSTOP);
        win16::ExitWindows(0, 0);
    }
    // A failed load is accepted here; the handle is tested again before the reset question.
    const HINSTANCE nvreset = win16::LoadLibrary("NVRESET.DLL");

    VariableTables tables;
    // Answer variables get a starting value first: 1000 is read after GETWINVERSION and 4000 after
    // SELECTCOLORBAR.
    tables.add_number(1000, 0);
    tables.add_number(4000, 0);
    for (std::size_t i = 0; i < 4; ++i)
        tables.add_number(size_ids[i],
                          static_cast<std::int32_t>(file_size(disk + "\\" + programs[i])));
    // "NUL" stands for no earlier installation and is tested for after CHERCHEKINETA.
    tables.add_string(8000, "NUL");

    call_script(setupaux, "GETWINVERSION", window, tables);
    if (tables.number(1000, 0) != 0) {
        win16::MessageBox(window, "KINETA Homespun Composer needs Windows 3.1 or later.", caption,
                          MB_OK | MB_ICONSTOP);
        win16::FreeLibrary(setupaux);
        win16::ExitWindows(0, 0);
    }

    call_script(setupaux, "CHERCHEKINETA", window, tables);
    std::string directory = tables.string(8000);
    if (directory.empty() || win16::lstrcmpi(directory.c_str(), "NUL") == 0)
        directory = default_directory;

    // The directory must exist before the copies, because opening a file for writing does not
    // create one.
    make_directories(directory);
    for (const char* program : programs)
        copy_file(disk + "\\" + program, directory + "\\" + program);

    if (win16::MessageBox(window, "Do you want to configure the KN-SEGUE-FADE switcher card now?",
                          caption, MB_YESNO | MB_ICONQUESTION) == IDYES)
        call_script(setupaux, "SWITCHERC", window, tables);

    // Added only now that the directory is settled, and before MODIFIERGROUPE, which is called
    // with both strings in the tables.
    tables.add_string(1234, directory);
    tables.add_string(1235, pal ? "/PAL" : "/NTSC");
    call_script(setupaux, "MODIFIERGROUPE", window, tables);

    call_script(setupaux, "SELECTCOLORBAR", window, tables);
    // The full path keeps the file beside the programs; a bare name would put it in the Windows
    // directory.
    const std::string settings = directory + "\\KINETAHC.INI";
    // Only 1 selects "full"; the starting value 0 and any other answer give "smpte".
    win16::WritePrivateProfileString("Prepare Tape", "ColorBars",
                                     tables.number(4000, 0) == 1 ? "full" : "smpte",
                                     settings.c_str());

    if (nvreset >= 32) {
        // MB_DEFBUTTON2 makes No the default, so pressing Enter does not reset the type.
        if (win16::MessageBox(window,
                              "Do you want to reset the board set type, so that SETUP asks for it "
                              "again the next time?",
                              caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            call_script(nvreset, "JEXZAP", window, tables);
        win16::FreeLibrary(nvreset);
    }

    const std::string done = "The installation of KINETA Homespun Composer is complete.\n"
                             "The programs are in " +
                             directory + ".";
    win16::MessageBox(window, done.c_str(), caption, MB_OK | MB_ICONINFORMATION);
    // Released only after the last script call, as the procedures live in this DLL; the window
    // goes after the last message box it owns.
    win16::FreeLibrary(setupaux);
    win16::DestroyWindow(window);
    win16::ExitWindows(0, 0);
    return 0;
}

} // namespace vdxsetup
