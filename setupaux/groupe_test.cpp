// MODIFIERGROUPE: the DDE conversation with Program Manager, command by command, and the group
// file it leaves.
#include "platform/progman/group_file.h"
#include "setupaux/fixture.h"

namespace {

using setupaux_testing::Setupaux;
using setupaux_testing::StringTable;

// Checks MODIFIERGROUPE from the caller's side: the DDE commands it sends, the answers they get
// and the group file that results. Each test builds a string table, in which id 1234 is the
// directory and 1235 the VIEWFLIP argument, calls the export by name, then looks at the event log,
// the file or what is left in Windows. The list below is the full sequence of fourteen commands,
// and tests also pick one by index, such as 9 for the item with the argument. GroupeTest starts
// Program Manager after loading the DLL; NoProgramManager leaves it out.
std::vector<std::string> expected_commands(const std::string& dir, const std::string& arg) {
    return {
        "[CreateGroup(Vendax Kineta)]",
        "[ShowGroup(1)]",
        "[ReplaceItem(Homespun Composer)]",
        "[AddItem(" + dir + "\\KINETAHC.EXE, Homespun Composer)]",
        "[ReplaceItem(Deck Config)]",
        "[AddItem(" + dir + "\\DECKCONF.EXE, Deck Config)]",
        "[ReplaceItem(Sound Levels)]",
        "[AddItem(" + dir + "\\SNDLEVEL.EXE, Sound Levels)]",
        "[ReplaceItem(View Flip)]",
        "[AddItem(" + dir + "\\VIEWFLIP.EXE " + arg + ", View Flip)]",
        "[DeleteItem(Compacta!)]",
        "[DeleteItem(Deck Remote)]",
        "[DeleteItem(Deck Remote)]",
        "[DeleteItem(Deck Remote)]",
    };
}

class GroupeTest : public Setupaux {
  protected:
    // PROGMAN.INI has to be there before Program Manager starts. Its empty [Groups] section means
    // no group exists yet, so the one the DLL creates becomes Group1.
    void SetUp() override {
        write("C/WINDOWS/PROGMAN.INI", "[Settings]\r\nWindow=0 0 640 480 1\r\n\r\n[Groups]\r\n");
        load();
        win16::start_program_manager(windows());
    }
    // Collected anew from the event log, refused commands included, and across all calls made in
    // the test: two MODIFIERGROUPE calls give 28 entries.
    std::vector<std::string> commands() {
        std::vector<std::string> sent;
        for (const auto& d : events<win16::DdeEvent>())
            sent.push_back(d.command);
        return sent;
    }
    // Follows the Group1 entry to check that the file is listed, then parses the file itself. A
    // file that does not parse fails the test here and yields an empty group, so callers check the
    // item count before indexing.
    win16::Group group_on_disk() {
        char path[90] = {};
        win16::GetPrivateProfileString("Groups", "Group1", "", path, sizeof path, "PROGMAN.INI");
        EXPECT_STREQ(path, "C:\\WINDOWS\\VENDAXKI.GRP");
        const std::string bytes = read("C/WINDOWS/VENDAXKI.GRP");
        auto g = win16::read_group(
            std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        EXPECT_TRUE(g.has_value());
        return g.value_or(win16::Group{});
    }
};

TEST_F(GroupeTest, TheFourteenCommandsAndTheGroup) {
    StringTable strings({{1234, "C:\\VIDEO"}, {1235, "/x"}});
    EXPECT_EQ(script("MODIFIERGROUPE")(0, strings.data(), nullptr), 0);
    EXPECT_EQ(commands(), expected_commands("C:\\VIDEO", "/x"));
    const auto dde = events<win16::DdeEvent>();
    // ShowGroup(1) names no group and gives no show command: Program Manager refuses it,
    // and so the ReplaceItem commands of a fresh group, which have nothing to replace.
    const std::vector<bool> positive = {true, false, false, true,  false, true,  false,
                                        true, false, true,  false, false, false, false};
    // Stops before the loop could index past the shorter list. Five of the fourteen are accepted:
    // CreateGroup at 0 and AddItem at 3, 5, 7 and 9. The four DeleteItem commands at the end are
    // refused because a fresh group holds no such items.
    ASSERT_EQ(dde.size(), positive.size());
    for (std::size_t i = 0; i < dde.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dde[i].positive, positive[i]);
    }
    const win16::Group g = group_on_disk();
    EXPECT_EQ(g.name, "Vendax Kineta");
    ASSERT_EQ(g.items.size(), 4u);
    EXPECT_EQ(g.items[0].command, "C:\\VIDEO\\KINETAHC.EXE");
    EXPECT_EQ(g.items[0].name, "Homespun Composer");
    EXPECT_EQ(g.items[3].command, "C:\\VIDEO\\VIEWFLIP.EXE /x");
    EXPECT_EQ(g.items[3].name, "View Flip");
    // Nothing of the conversation is left behind.
    EXPECT_EQ(win16::FindWindow("ModifierGrpWClass", nullptr), 0);
    // Looked up under the DLL's module handle: the class must be unregistered, not just its window
    // destroyed.
    EXPECT_EQ(windows().find_class("ModifierGrpWClass", module_), nullptr);
    EXPECT_TRUE(windows().globals.empty());
    EXPECT_EQ(win16::GlobalFindAtom("PROGMAN") != 0, true) << "Program Manager's own atoms stay";
    ASSERT_GE(windows().cursor_history().size(), 2u);
    EXPECT_EQ(windows().cursor_history().front(), win16::LoadCursor(0, IDC_WAIT));
    EXPECT_EQ(windows().cursor(), win16::LoadCursor(0, IDC_ARROW));
}

TEST_F(GroupeTest, EmptyArgumentKeepsTheBlank) {
    StringTable strings({{1234, "C:\\VIDEO"}, {1235, ""}});
    script("MODIFIERGROUPE")(0, strings.data(), nullptr);
    ASSERT_EQ(commands().size(), 14u);
    // The blank between program and argument is sent even when nothing follows it.
    EXPECT_EQ(commands()[9], "[AddItem(C:\\VIDEO\\VIEWFLIP.EXE , View Flip)]");
}

TEST_F(GroupeTest, NoDirectoryOnTheFirstCall) {
    // Neither id is in this table, so the directory is empty and the path keeps only its joining
    // backslash. The whole sequence is still sent.
    StringTable strings({{1, "x"}});
    script("MODIFIERGROUPE")(0, strings.data(), nullptr);
    ASSERT_EQ(commands().size(), 14u);
    EXPECT_EQ(commands()[3], "[AddItem(\\KINETAHC.EXE, Homespun Composer)]");
}

TEST_F(GroupeTest, LastMatchingEntryWinsAndLongArgumentIsCut) {
    // 150 characters fit the table's 256-byte text field, so the cut to 99 happens in the DLL and
    // not in StringTable.
    const std::string longarg(150, 'a');
    StringTable strings({{1234, "C:\\OLD"}, {1235, longarg}, {1234, "D:\\NEW"}});
    script("MODIFIERGROUPE")(0, strings.data(), nullptr);
    ASSERT_EQ(commands().size(), 14u);
    EXPECT_EQ(commands()[3], "[AddItem(D:\\NEW\\KINETAHC.EXE, Homespun Composer)]");
    EXPECT_EQ(commands()[9],
              "[AddItem(D:\\NEW\\VIEWFLIP.EXE " + std::string(99, 'a') + ", View Flip)]");
}

TEST_F(GroupeTest, NegativeAcknowledgementsStillAdvance) {
    // Every command now gets a negative acknowledgement. The sequence must neither stop nor
    // repeat, and since CreateGroup is refused too, no group file appears.
    settings().refuse_dde = true;
    StringTable strings({{1234, "C:\\VIDEO"}, {1235, "/x"}});
    EXPECT_EQ(script("MODIFIERGROUPE")(0, strings.data(), nullptr), 0);
    EXPECT_EQ(commands(), expected_commands("C:\\VIDEO", "/x"));
    for (const auto& d : events<win16::DdeEvent>())
        EXPECT_FALSE(d.positive) << d.command;
    EXPECT_FALSE(exists("C/WINDOWS/VENDAXKI.GRP"));
}

TEST_F(GroupeTest, SecondCallRunsTheWholeSequenceAgainAndReplacesTheItems) {
    StringTable first({{1234, "C:\\VIDEO"}, {1235, "/x"}});
    script("MODIFIERGROUPE")(0, first.data(), nullptr);
    StringTable second({{1234, "D:\\KINETA"}, {1235, "/y"}});
    script("MODIFIERGROUPE")(0, second.data(), nullptr);
    ASSERT_EQ(commands().size(), 28u);
    const auto dde = events<win16::DdeEvent>();
    // The second run starts at index 14. Its third command, ReplaceItem(Homespun Composer), was
    // refused in the first run, when the group was still empty.
    EXPECT_TRUE(dde[14 + 2].positive) << "ReplaceItem finds the first call's item";
    const win16::Group g = group_on_disk();
    // Four and not eight: the second run's items take the place of the first run's.
    ASSERT_EQ(g.items.size(), 4u);
    EXPECT_EQ(g.items[0].command, "D:\\KINETA\\KINETAHC.EXE");
    EXPECT_EQ(g.items[3].command, "D:\\KINETA\\VIEWFLIP.EXE /y");
}

TEST_F(GroupeTest, OldItemsAreRemoved) {
    win16::Group old;
    // The name matches the one in CreateGroup, so the call works on this group. Deck Remote stands
    // in it twice, and Notes is an item no command names.
    old.name = "Vendax Kineta";
    for (const char* name : {"Compacta!", "Deck Remote", "Notes", "Deck Remote"})
        old.items.push_back(
            {name, std::string("C:\\OLD\\") + name + ".EXE", "", 0, 0, 0, "", 0, false});
    const auto bytes = win16::write_group(old);
    write("C/WINDOWS/VENDAXKI.GRP", std::string(bytes.begin(), bytes.end()));
    write("C/WINDOWS/PROGMAN.INI", "[Groups]\r\nGroup1=C:\\WINDOWS\\VENDAXKI.GRP\r\n");
    // SetUp already started Program Manager with no groups. Windows is taken down, binding first,
    // and started again so that the rewritten profile and group file are read.
    windows_binding_.reset();
    windows_.reset();
    load();
    win16::start_program_manager(windows());
    StringTable strings({{1234, "C:\\VIDEO"}});
    script("MODIFIERGROUPE")(0, strings.data(), nullptr);
    const win16::Group g = group_on_disk();
    std::vector<std::string> names;
    for (const auto& i : g.items)
        names.push_back(i.name);
    // Notes survives in front, and the new items follow in the order of their AddItem commands.
    EXPECT_EQ(names, (std::vector<std::string>{"Notes", "Homespun Composer", "Deck Config",
                                               "Sound Levels", "View Flip"}));
}

// Has no SetUp of its own, so each test calls load() itself and nobody answers the conversation.
class NoProgramManager : public Setupaux {};

TEST_F(NoProgramManager, ReturnsAtOnceAndLeavesNothing) {
    load();
    StringTable strings({{1234, "C:\\VIDEO"}});
    EXPECT_EQ(script("MODIFIERGROUPE")(0, strings.data(), nullptr), 0);
    EXPECT_TRUE(events<win16::DdeEvent>().empty());
    EXPECT_EQ(win16::FindWindow("ModifierGrpWClass", nullptr), 0);
    EXPECT_TRUE(windows().globals.empty()) << "the command block is freed";
    EXPECT_EQ(win16::GlobalFindAtom("PROGMAN"), 0) << "both atoms deleted";
}

TEST_F(NoProgramManager, CommandBlockThatCannotBeHad) {
    load();
    // Set after load(), so the shortage meets the script call and not the loading of the DLL.
    windows().global_room = 512;
    StringTable strings({{1234, "C:\\VIDEO"}});
    EXPECT_EQ(script("MODIFIERGROUPE")(0, strings.data(), nullptr), 0);
    EXPECT_EQ(win16::FindWindow("ModifierGrpWClass", nullptr), 0);
    EXPECT_EQ(windows().find_class("ModifierGrpWClass", module_), nullptr);
}

} // namespace
