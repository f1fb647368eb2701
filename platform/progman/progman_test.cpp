// Program Manager driven the way its DDE clients drive it: initiate, execute command strings,
// acknowledgements; the group files checked on disk byte by byte.
#include "platform/progman/group_file.h"
#include "platform/progman/progman.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// The window procedure is a plain function, so what it receives goes into a static list that each
// test shares. Only WM_DDE_ACK is kept; other messages are swallowed with 0.
struct Client {
    static inline std::vector<MSG> received;
    static LRESULT proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_DDE_ACK) received.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
        return 0;
    }
};

class ProgmanTest : public testing::TestWindows {
  protected:
    // Tests that restart Windows call this again by hand after dropping the old one, so it must
    // work on a disk that already has files.
    void SetUp() override {
        // A PROGMAN.INI the test wrote before a restart stays; only a missing one gets the empty
        // group list.
        if (!exists("C/WINDOWS/PROGMAN.INI"))
            write("C/WINDOWS/PROGMAN.INI",
                  "[Settings]\r\nWindow=0 0 640 480 1\r\n\r\n[Groups]\r\n");
        start();
        server_ = start_program_manager(windows());
        WNDCLASS wc{};
        wc.lpfnWndProc = Client::proc;
        wc.lpszClassName = "DdeClient";
        RegisterClass(&wc);
        client_ = CreateWindow("DdeClient", "", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        // The list outlives the fixture, so acknowledgements of an earlier test or an earlier
        // Windows are dropped here.
        Client::received.clear();
    }
    // Sends one execute and lets Program Manager answer; its acknowledgement status.
    WORD execute(const std::string& commands) {
        // The block holds the text and its final NUL: "[Bogus(1)]" has 10 characters and takes 11
        // bytes.
        const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, static_cast<DWORD>(commands.size() + 1));
        std::memcpy(GlobalLock(block), commands.c_str(), commands.size() + 1);
        GlobalUnlock(block);
        Client::received.clear();
        // The message is only queued here; the loop below has to dispatch it before Program
        // Manager can answer.
        PostMessage(server_, WM_DDE_EXECUTE, client_, MAKELPARAM(0, block));
        MSG msg;
        // Ends at the first acknowledgement or when the queue is empty, so a missing answer fails
        // the test instead of hanging it.
        while (Client::received.empty() && PeekMessage(&msg, 0, 0, 0, 1))
            DispatchMessage(&msg);
        EXPECT_EQ(Client::received.size(), 1u);
        // The client allocated the block and frees it once the answer is in. Only the handle's
        // number is compared afterwards.
        GlobalFree(block);
        // 0xFFFF stands for no answer at all, which neither DDE_FACK nor the refusal 0 can be
        // mistaken for.
        if (Client::received.empty()) return 0xFFFF;
        EXPECT_EQ(HIWORD(Client::received[0].lParam), block) << "the ack gives the block back";
        return LOWORD(Client::received[0].lParam);
    }
    std::string group_file(const std::string& name) { return read("C/WINDOWS/" + name); }
    HWND server_ = 0, client_ = 0;
};

TEST_F(ProgmanTest, AnswersInitiateOnProgman) {
    // Names match in either case, a null name becomes the atom 0 and matches anything, and both
    // application and topic have to fit.
    struct Case {
        const char* app;
        const char* topic;
        bool answers;
    } cases[] = {{"PROGMAN", "PROGMAN", true},
                 {"progman", "Progman", true},
                 {nullptr, nullptr, true},
                 {"PROGMAN", "SYSTEM", false},
                 {"EXCEL", "PROGMAN", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app ? c.app : "(any)");
        Client::received.clear();
        const ATOM app = c.app ? GlobalAddAtom(c.app) : 0,
                   topic = c.topic ? GlobalAddAtom(c.topic) : 0;
        // SendMessage returns after the windows have handled the message, so the answer is already
        // in the list and no message loop is needed.
        SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client_, MAKELPARAM(app, topic));
        ASSERT_EQ(Client::received.size(), c.answers ? 1u : 0u);
        if (c.answers) {
            // In the answer to an initiate, wParam is the server's window, the one a client sends
            // its later messages to.
            EXPECT_EQ(Client::received[0].wParam, server_);
        }
        if (app) GlobalDeleteAtom(app);
        if (topic) GlobalDeleteAtom(topic);
    }
}

// The cases run in order on one Program Manager, each building on the group the earlier ones left.
// A status of 0 means that the string as a whole was refused, though commands before the failing
// one may have taken effect.
TEST_F(ProgmanTest, CommandsAndTheirAcknowledgements) {
    struct Case {
        const char* command;
        WORD status;
    } cases[] = {
        {"[CreateGroup(Tools)]", DDE_FACK},                             // 0
        {"[AddItem(C:\\T\\A.EXE, Alpha)]", DDE_FACK},                   // 1
        {"[AddItem(C:\\T\\B.EXE)]", DDE_FACK},                          // 2: caption from the file
        {"[ReplaceItem(Alpha)]", DDE_FACK},                             // 3
        {"[AddItem(C:\\T\\C.EXE, Gamma)]", DDE_FACK},                   // 4: in Alpha's place
        {"[DeleteItem(Nothing)]", 0},                                   // 5
        {"[ShowGroup(Tools, 1)]", DDE_FACK},                            // 6
        {"[ShowGroup(1)]", 0},                                          // 7: no such group
        {"[Bogus(1)]", 0},                                              // 8
        {"not a command", 0},                                           // 9
        {"[AddItem(\"C:\\T\\D.EXE /a,b\", \"Delta, too\")]", DDE_FACK}, // 10: quoted commas
        {"[DeleteItem(B)][DeleteItem(B)]", 0},                          // 11: the second fails
    };
    // The items go: Alpha; Alpha, B; B (Alpha's place remembered); Gamma, B; Gamma, B, "Delta,
    // too". Case 11 then deletes B with its first command and fails on the second, which leaves
    // the two items checked below.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(execute(cases[i].command), cases[i].status);
    }
    const std::string bytes = group_file("TOOLS.GRP");
    auto g =
        read_group(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->items.size(), 2u);
    EXPECT_EQ(g->items[0].name, "Gamma");
    EXPECT_EQ(g->items[0].command, "C:\\T\\C.EXE");
    EXPECT_EQ(g->items[1].name, "Delta, too");
    EXPECT_EQ(g->items[1].command, "C:\\T\\D.EXE /a,b");
    // The group adds one line under [Groups], and the rest of the file stays as it was.
    EXPECT_EQ(
        read("C/WINDOWS/PROGMAN.INI"),
        "[Settings]\r\nWindow=0 0 640 480 1\r\n\r\n[Groups]\r\nGroup1=C:\\WINDOWS\\TOOLS.GRP\r\n");
    // The journal holds events of several kinds; only the DDE ones are picked out, in their order.
    const auto dde = [&] {
        std::vector<DdeEvent> found;
        for (const auto& e : journal())
            if (auto* d = std::get_if<DdeEvent>(&e)) found.push_back(*d);
        return found;
    }();
    // One event for each string, not for each command: the two deletions of case 11 count once,
    // and refused or unreadable strings are recorded too, which gives 12.
    ASSERT_EQ(dde.size(), std::size(cases));
    EXPECT_EQ(dde[1].command, "[AddItem(C:\\T\\A.EXE, Alpha)]");
}

TEST_F(ProgmanTest, GroupFileBytes) {
    ASSERT_EQ(execute("[CreateGroup(Vendax Kineta)]"), DDE_FACK);
    ASSERT_EQ(execute("[AddItem(C:\\KINETA\\KINETAHC.EXE, Homespun Composer)]"), DDE_FACK);
    // The file name is the group's name without its space, in capitals, cut to eight characters:
    // "Vendax Kineta" gives VENDAXKI.
    const std::string file = group_file("VENDAXKI.GRP");
    const auto* b = reinterpret_cast<const unsigned char*>(file.data());
    // Words are stored low byte first. Nothing checks the offset, so the size is asserted before
    // the first use.
    auto word = [&](std::size_t at) { return static_cast<unsigned>(b[at] | b[at + 1] << 8); };
    ASSERT_GT(file.size(), 100u);
    EXPECT_EQ(file.substr(0, 4), "PMCC");
    // The word at 6 is the length of the group proper; the tags begin at that offset.
    const unsigned size = word(6);
    EXPECT_EQ(group_sum(std::span(b, size)), 0) << "the checksum makes the group's words sum to 0";
    EXPECT_EQ(word(32), 1u);
    // The item table starts at 34 with two bytes a slot, so one slot ends at 34 + 2 = 36.
    EXPECT_EQ(word(22), 36u) << "the name follows the one-slot table";
    EXPECT_STREQ(file.c_str() + 36, "Vendax Kineta");
    // A table slot holds the offset of the item's record. The name takes 13 characters and a NUL,
    // so the record starts at 36 + 14 = 50.
    const unsigned item = word(34);
    EXPECT_EQ(item, 36u + 14);
    // The record's words at 18 and 20 are offsets from the start of the file to NUL-terminated
    // strings.
    EXPECT_STREQ(file.c_str() + word(item + 18), "Homespun Composer");
    EXPECT_STREQ(file.c_str() + word(item + 20), "C:\\KINETA\\KINETAHC.EXE");
    EXPECT_EQ(word(item + 6), 12u);   // icon header
    // 32 x 32 pixels at one bit each make 128 bytes; at four bits each they make the 512 of the
    // colour plane.
    EXPECT_EQ(word(item + 8), 128u);  // AND plane
    EXPECT_EQ(word(item + 10), 512u); // colour plane
    // The 3.1 tags after the group: the first one names the format, the last ends them.
    EXPECT_EQ(word(size), 0x8000u);
    EXPECT_EQ(word(size + 2), 0xFFFFu);
    // A tag's length counts its own three words: 6 bytes of head and the 4 of "PMCC" make 10.
    EXPECT_EQ(word(size + 4), 10u);
    EXPECT_EQ(file.substr(size + 6, 4), "PMCC");
    // After the group come the 10-byte tag and an end tag of three words, with nothing behind
    // them.
    EXPECT_EQ(file.size(), size + 10u + 6u);
    EXPECT_EQ(word(size + 10), 0xFFFFu);
    // The whole file is what the writer makes of the group.
    Group expected;
    expected.name = "Vendax Kineta";
    // These are the places Program Manager gives a new group by itself, since the command named
    // none. A change of its defaults has to be made here too.
    expected.left = 20, expected.top = 20, expected.right = 380, expected.bottom = 240;
    expected.min_x = 8, expected.min_y = 360;
    GroupItem i;
    i.name = "Homespun Composer";
    i.command = "C:\\KINETA\\KINETAHC.EXE";
    // AddItem gave no icon file, so the program's own path is expected here.
    i.icon_path = "C:\\KINETA\\KINETAHC.EXE";
    i.x = 16, i.y = 16;
    // The item's icon is left at its default, so the comparison also requires Program Manager to
    // have stored an icon that is written to the same bytes.
    expected.items.push_back(i);
    const auto written = write_group(expected);
    EXPECT_EQ(file, std::string(written.begin(), written.end()));
}

TEST_F(ProgmanTest, AGroupFileHoldsAtMost64Kilobytes) {
    ASSERT_EQ(execute("[CreateGroup(Big)]"), DDE_FACK);
    int added = 0;
    // An icon alone takes 12 + 128 + 512 = 652 bytes, so about a hundred items fill 65535 bytes.
    // The limit of 200 only makes sure that the loop ends if nothing is ever refused.
    while (added < 200 && execute("[AddItem(C:\\P" + std::to_string(added) + ".EXE)]") == DDE_FACK)
        ++added;
    EXPECT_GT(added, 80);
    EXPECT_LT(added, 200) << "an item that would not fit is refused";
    EXPECT_LE(group_file("BIG.GRP").size(), 0xFFFFu);
    const std::string bytes = group_file("BIG.GRP");
    auto g =
        read_group(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(g);
    // The refused item left no trace: the file can still be read and holds just the acknowledged
    // ones.
    EXPECT_EQ(g->items.size(), static_cast<std::size_t>(added));
}

TEST_F(ProgmanTest, RefusingProgramManagerTouchesNothing) {
    // Set after Program Manager has started, so the setting has to be looked at when a command
    // arrives.
    settings().refuse_dde = true;
    // The refusal is still an answer: 0, not the 0xFFFF of a silent server.
    EXPECT_EQ(execute("[CreateGroup(Tools)]"), 0);
    EXPECT_FALSE(exists("C/WINDOWS/TOOLS.GRP"));
    EXPECT_EQ(read("C/WINDOWS/PROGMAN.INI"),
              "[Settings]\r\nWindow=0 0 640 480 1\r\n\r\n[Groups]\r\n");
}

// Two Windows running at once in one process: each Program Manager keeps its own groups,
// though their main windows may have the same handle.
TEST_F(ProgmanTest, TwoWindowsAtOnceKeepTheirProgramManagersApart) {
    ASSERT_EQ(execute("[CreateGroup(Tools)]"), DDE_FACK);
    {
        // Both share one machine, so the second Program Manager starts from the PROGMAN.INI that
        // already lists Tools.
        System other(machine_, *device_, "C:\\WINDOWS");
        // Declared after the System it binds, so it is undone first, and the first Windows is
        // current again before the other is destroyed.
        SystemBinding bound(other);
        ASSERT_NE(start_program_manager(other), 0);
    }
    // AddItem names no group and goes to the active one, which shows that the second start did not
    // reset it.
    EXPECT_EQ(execute("[AddItem(C:\\T\\A.EXE, Alpha)]"), DDE_FACK) << "Tools is still active";
    const std::string bytes = group_file("TOOLS.GRP");
    const auto g =
        read_group(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(g);
    ASSERT_EQ(g->items.size(), 1u);
    EXPECT_EQ(g->items[0].name, "Alpha");
}

TEST_F(ProgmanTest, ExistingGroupsAreKnown) {
    Group g;
    g.name = "Main";
    g.items.push_back({"Notepad", "NOTEPAD.EXE", "", 0, 0, 0, "", 0, false});
    const auto bytes = write_group(g);
    write("C/WINDOWS/MAIN.GRP", std::string(bytes.begin(), bytes.end()));
    // Written before the restart, because the groups listed here are looked up when Program
    // Manager starts.
    write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\MAIN.GRP\r\n");
    // The binding refers to the Windows it binds, so it goes first.
    windows_binding_.reset();
    windows_.reset();
    SetUp();
    // "main" finds "Main": group names are compared without regard to case.
    EXPECT_EQ(execute("[CreateGroup(main)]"), DDE_FACK) << "an existing group is made active";
    EXPECT_EQ(execute("[DeleteItem(Notepad)]"), DDE_FACK);
    // MAIN1.GRP is the name a second group would get while MAIN.GRP is taken, so its absence shows
    // that none was made.
    EXPECT_FALSE(exists("C/WINDOWS/MAIN1.GRP"));
    const std::string after = read("C/WINDOWS/MAIN.GRP");
    auto read_back =
        read_group(std::span(reinterpret_cast<const unsigned char*>(after.data()), after.size()));
    ASSERT_TRUE(read_back);
    EXPECT_TRUE(read_back->items.empty());
}

// A group file Program Manager finds at start, listed in PROGMAN.INI; Windows restarted.
class ProgmanGroupsTest : public ProgmanTest {
  protected:
    // Puts the group file and its PROGMAN.INI line on disk first, then restarts, so that Program
    // Manager meets them at start. The earlier list of groups is replaced as a whole.
    void restart_with(const std::string& file, const std::vector<unsigned char>& bytes) {
        write("C/WINDOWS/" + file, std::string(bytes.begin(), bytes.end()));
        write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\" + file + "\r\n");
        windows_binding_.reset();
        windows_.reset();
        SetUp();
    }
    // The group as it is on disk now; nullopt when the bytes are not a sound group.
    std::optional<Group> group_in(const std::string& file) {
        const std::string bytes = group_file(file);
        return read_group(
            std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    }
};

// An icon of its own: another hot spot, a 16-colour picture, planes of sizes other than the
// program icon's.
GroupIcon other_icon() {
    GroupIcon icon;
    icon.header = {5, 0, 7, 0, 32, 0, 32, 0, 4, 0, 1, 4};
    // An odd multiplier gives 128 different byte values, so a shifted plane cannot pass. Values
    // wrap at 256: i = 7 gives 260, stored as 4.
    for (int i = 0; i < 128; ++i)
        icon.and_plane.push_back(static_cast<unsigned char>(i * 37 + 1));
    // Another step and start than in the AND plane, so planes put in each other's place would be
    // noticed.
    for (int i = 0; i < 512; ++i)
        icon.xor_plane.push_back(static_cast<unsigned char>(i * 11 + 3));
    icon.xor_plane.push_back(0x5A); // one byte more than a 32 x 32 plane: kept as it is
    return icon;
}

TEST_F(ProgmanGroupsTest, ItemsKeepTheirIconsByteForByte) {
    Group g;
    g.name = "Tools";
    GroupItem other{"Other Tool", "C:\\TOOLS\\OTHER.EXE", "C:\\TOOLS\\OTHER.ICO", 1, 16, 16, "", 0,
                    false};
    other.icon = other_icon();
    GroupItem replaced{"Old", "C:\\OLD.EXE", "", 0, 88, 16, "", 0, false};
    replaced.icon = other_icon();
    // One header byte differs from the other item's icon, so the two icons can be told apart.
    replaced.icon.header[0] = 9;
    g.items = {other, replaced};
    restart_with("TOOLS.GRP", write_group(g));
    // New is added before ReplaceItem, because the next AddItem after it takes the freed place.
    // The items go: Other Tool, Old, New; then Other Tool, New; then the second Old comes in
    // between.
    ASSERT_EQ(execute("[CreateGroup(Tools)][AddItem(C:\\NEW.EXE, New)]"
                      "[ReplaceItem(Old)][AddItem(C:\\OLD2.EXE, Old)]"),
              DDE_FACK);
    const auto after = group_in("TOOLS.GRP");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->items.size(), 3u);
    EXPECT_EQ(after->items[0].name, "Other Tool");
    EXPECT_EQ(after->items[0].icon, other_icon()) << "the untouched item keeps its icon";
    EXPECT_EQ(after->items[0], other);
    EXPECT_EQ(after->items[1].name, "Old");
    EXPECT_EQ(after->items[1].icon, program_icon()) << "the item put in its place is a new one";
    EXPECT_EQ(after->items[2].name, "New");
    EXPECT_EQ(after->items[2].icon, program_icon()) << "a new item gets its program's icon";
    // On disk: the planes lie where the item's record says, with the sizes it gives.
    const std::string file = group_file("TOOLS.GRP");
    // Reads with at(), so a wrong offset in the file throws instead of reading past its end.
    auto word = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(file.at(at)) |
                                        static_cast<unsigned char>(file.at(at + 1)) << 8);
    };
    const std::size_t record = word(34);
    const GroupIcon expected = other_icon();
    // 513 bytes, with the extra one: the size has to come from the stored plane, not from the
    // picture's dimensions.
    EXPECT_EQ(word(record + 10), expected.xor_plane.size());
    // The record's words at 6, 8 and 10 are the sizes of header, AND plane and colour plane; those
    // at 12, 14 and 16 are their offsets in the same order.
    EXPECT_EQ(file.substr(word(record + 12), word(record + 6)),
              std::string(expected.header.begin(), expected.header.end()));
    EXPECT_EQ(file.substr(word(record + 14), word(record + 8)),
              std::string(expected.and_plane.begin(), expected.and_plane.end()));
    EXPECT_EQ(file.substr(word(record + 16), word(record + 10)),
              std::string(expected.xor_plane.begin(), expected.xor_plane.end()));
}

// A group whose checksum is wrong is damaged to Program Manager: it does not load it and
// leaves the file and its line alone; a group of that name made later gets a file of its own.
TEST_F(ProgmanGroupsTest, AGroupWithAWrongChecksumIsNotLoaded) {
    Group g;
    g.name = "Main";
    g.items.push_back({"Notepad", "NOTEPAD.EXE", "", 0, 0, 0, "", 0, false});
    auto bytes = write_group(g);
    // Changes the low byte of the checksum word only; the group itself stays readable, so nothing
    // but the sum can make it refused.
    bytes[4] = static_cast<unsigned char>(bytes[4] + 1);
    restart_with("MAIN.GRP", bytes);
    EXPECT_EQ(execute("[ShowGroup(Main, 1)]"), 0) << "no such group";
    EXPECT_EQ(execute("[CreateGroup(Main)]"), DDE_FACK);
    EXPECT_EQ(group_file("MAIN.GRP"), std::string(bytes.begin(), bytes.end()));
    const std::string ini = read("C/WINDOWS/PROGMAN.INI");
    EXPECT_NE(ini.find("Group1=C:\\WINDOWS\\MAIN.GRP"), std::string::npos) << ini;
    // Both the line number and the file name step past the damaged group, which still holds Group1
    // and MAIN.GRP.
    EXPECT_NE(ini.find("Group2=C:\\WINDOWS\\MAIN1.GRP"), std::string::npos) << ini;
    const auto made = group_in("MAIN1.GRP");
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->items.empty());
}

TEST(ProgmanCommands, Parsing) {
    // Spaces around commands and arguments are dropped, a comma inside quotes does not split, and
    // a command without parentheses has no arguments.
    auto c = parse_progman_commands(" [AddItem( C:\\A.EXE , \"x, y\" )] [ExitProgman] ");
    ASSERT_TRUE(c);
    ASSERT_EQ(c->size(), 2u);
    EXPECT_EQ((*c)[0].name, "AddItem");
    EXPECT_EQ((*c)[0].args, (std::vector<std::string>{"C:\\A.EXE", "x, y"}));
    EXPECT_TRUE((*c)[1].args.empty());
    // In turn: no command at all, an unclosed bracket, an unclosed argument list, a missing name,
    // a missing closing bracket, and text outside the brackets.
    for (const char* bad : {"", "[", "[x(]", "[(a)]", "[a(b)", "x[a]"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_progman_commands(bad));
    }
}

TEST(GroupFile, RoundTripAndDamage) {
    Group g;
    g.name = "Tools";
    // The first item fills every field and the second leaves the optional ones empty or zero, so
    // both forms have to survive the round trip.
    g.items.push_back({"A", "C:\\A.EXE", "C:\\A.EXE", 2, 16, 16, "C:\\WORK", 0x0341, true});
    g.items.push_back({"B", "B.EXE", "", 0, 88, 16, "", 0, false});
    const auto bytes = write_group(g);
    EXPECT_EQ(read_group(bytes), g);
    // Starts with no bytes at all. The result is ignored, since the point is only that a cut at
    // any of these places is survived.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        (void)read_group(std::span(bytes).first(cut)); // never reads past what it is given
    }
    auto bad = bytes;
    // The name's offset becomes 0xFFFF, far past the end, and the checksum no longer fits either.
    bad[22] = 0xFF, bad[23] = 0xFF;
    EXPECT_FALSE(read_group(bad));
}

// The checksum covers the group (its first cbGroup bytes): a change there without a new
// checksum makes the bytes no group; the 3.1 tags after it are outside.
TEST(GroupFile, Checksum) {
    Group g;
    g.name = "Tools";
    g.items.push_back({"A", "C:\\A.EXE", "C:\\A.EXE", 2, 16, 16, "C:\\WORK", 0x0341, true});
    const auto sound = write_group(g);
    const std::size_t size = sound[6] | sound[7] << 8;
    // The last case changes a byte after the group, so there have to be some.
    ASSERT_LT(size, sound.size());
    EXPECT_EQ(group_sum(std::span(sound).first(size)), 0);
    const std::size_t record = sound[34] | sound[35] << 8;
    // The tag case counts from the group's end: the first tag takes 10 bytes and the next one's
    // head 6, so its text starts at 16 and 22 lies inside it.
    struct Case {
        const char* what;
        std::size_t at;
        bool group;
    } cases[] = {
        {"the checksum", 4, false},
        {"the show command", 8, false},
        {"the name", static_cast<std::size_t>(sound[22] | sound[23] << 8), false},
        {"an icon's AND plane",
         static_cast<std::size_t>(sound[record + 14] | sound[record + 15] << 8), false},
        {"the last byte of the group", size - 1, false},
        {"a tag's text", size + 22, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = sound;
        // Flipping one bit always changes the byte and moves the 16-bit sum by 16 or 4096, so it
        // can never come out as 0 again.
        bytes[c.at] = static_cast<unsigned char>(bytes[c.at] ^ 0x10);
        EXPECT_EQ(read_group(bytes).has_value(), c.group);
    }
}

} // namespace
} // namespace win16
