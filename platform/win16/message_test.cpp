// Windows, messages and tasks: sending runs the receiver as its task, posting queues, the
// message loop lets the other tasks run while its own queue is empty, and the quit message.
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// The window procedure behind both tasks' windows. Its log is static because a window procedure is
// a plain function with no object to write to, so the lines outlive a test and SetUp has to clear
// them.
struct Log {
    static inline std::vector<std::string> lines;
    static LRESULT proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        // The task is looked up while the message is being handled, so each logged name shows
        // which task was current for that call, not who sent it.
        Task& t = current_system().current_task();
        if (message == WM_USER) {
            lines.push_back(t.name + " got " + std::to_string(wparam));
            // The value 3 makes the handling task end its own message loop with exit code 9; other
            // values are only logged. The 77 returned below lets a sender see that the result came
            // back.
            if (wparam == 3) PostQuitMessage(9);
            return 77;
        }
        if (message == WM_USER + 1) {
            // Answers by posting to the window named in wparam.
            PostMessage(static_cast<HWND>(wparam), WM_USER, static_cast<WPARAM>(lparam), 0);
            return 0;
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
};

// Gives each test two windows of one class: mine_ belongs to the test's own task, theirs_ to a
// second task called OTHER.
class MessageTest : public testing::TestWindows {
  protected:
    void SetUp() override {
        start();
        Log::lines.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = Log::proc;
        wc.lpszClassName = "Log";
        ASSERT_NE(RegisterClass(&wc), 0);
        mine_ = CreateWindow("Log", "mine", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
        other_task_ = windows().start_task("OTHER", "C:\\");
        // A window belongs to the task that is current when it is created, so the switch must come
        // before CreateWindow. It lasts until the end of SetUp, after which the test's task is
        // current again.
        System::TaskSwitch as(windows(), other_task_);
        theirs_ = CreateWindow("Log", "theirs", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    }
    HWND mine_ = 0, theirs_ = 0;
    HTASK other_task_ = 0;
};

TEST_F(MessageTest, SendRunsTheReceiversTask) {
    EXPECT_EQ(SendMessage(theirs_, WM_USER, 1, 0), 77);
    EXPECT_EQ(SendMessage(mine_, WM_USER, 2, 0), 77);
    EXPECT_EQ(Log::lines, (std::vector<std::string>{"OTHER got 1", "TEST got 2"}));
    EXPECT_EQ(GetCurrentTask(), task_);
    EXPECT_EQ(SendMessage(0x1234, WM_USER, 1, 0), 0) << "no such window";
}

// Each post makes OTHER answer with WM_USER, carrying the number given as lparam. With our queue
// empty, OTHER handles one message and posts 1; we dispatch it and wait again, and OTHER posts 3.
// Dispatching 3 posts the quit message, which is taken before OTHER reaches its third message, so
// 2 is never seen and one message stays in its queue.
TEST_F(MessageTest, LoopLetsOtherTasksRunUntilQuit) {
    // The other task answers by posting back; our loop only sees our queue.
    PostMessage(theirs_, WM_USER + 1, mine_, 1);
    PostMessage(theirs_, WM_USER + 1, mine_, 3);
    PostMessage(theirs_, WM_USER + 1, mine_, 2);
    keys("");
    std::vector<WPARAM> seen;
    MSG msg;
    int guard = 0;
    // The guard stops a loop that never quits after 19 dispatches; msg would then not hold WM_QUIT
    // and the check below would fail.
    while (GetMessage(&msg, 0, 0, 0) && ++guard < 20) {
        seen.push_back(msg.wParam);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 9);
    // The quit message comes as soon as our own queue is empty, whatever the others still have.
    EXPECT_EQ(seen, (std::vector<WPARAM>{1, 3}));
    EXPECT_EQ(windows().task(other_task_)->queue.size(), 1u);
}

TEST_F(MessageTest, WaitingWithNothingToDoTakesKeysUntilNoneAreLeft) {
    keys("a b");
    windows().set_active_window(0);
    MSG msg;
    // With no message to return and no keys to take, GetMessage would wait for good, so the
    // exception is what ends the wait.
    EXPECT_THROW(GetMessage(&msg, 0, 0, 0), dos::KeysExhausted)
        << "nobody has the focus: the keys go nowhere";
    EXPECT_EQ(keys_left(), 0u);
}

TEST_F(MessageTest, KeysGoToTheFocusWindow) {
    keys("x Alt+F4");
    SetFocus(mine_);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, 'x');
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_SYSCOMMAND);
    // Log does not handle WM_SYSCOMMAND, so it falls through to DefWindowProc, and the default
    // handling closes the window.
    DispatchMessage(&msg);
    EXPECT_FALSE(IsWindow(mine_)) << "closing destroys it";
}

TEST_F(MessageTest, BroadcastReachesTopLevelWindows) {
    // One line is logged for each task's window. The value 5 avoids the quit branch that 3 would
    // take.
    SendMessage(HWND_BROADCAST, WM_USER, 5, 0);
    EXPECT_EQ(Log::lines.size(), 2u);
}

TEST_F(MessageTest, ClassesAndWindows) {
    WNDCLASS wc{};
    wc.lpfnWndProc = Log::proc;
    wc.lpszClassName = "log";
    EXPECT_EQ(RegisterClass(&wc), 0) << "already registered, any case";
    EXPECT_EQ(UnregisterClass("Log", 0), 0) << "windows of the class exist";
    // The class can go only once both of its windows are gone, and theirs_ is destroyed with its
    // owning task current, just as it was created.
    DestroyWindow(mine_);
    {
        System::TaskSwitch as(windows(), other_task_);
        DestroyWindow(theirs_);
    }
    EXPECT_EQ(UnregisterClass("LOG", 0), 1);
    EXPECT_EQ(CreateWindow("Log", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
}

// Class atoms are the running Windows' own: each session numbers its classes from 0xC100,
// however many sessions the process ran before.
TEST_F(MessageTest, ClassAtomsStartAfreshWithEachWindows) {
    for (int session = 1; session <= 3; ++session) {
        SCOPED_TRACE(session);
        // SetUp has already registered a class in the first Windows, so even session 1 needs a new
        // one for "First" to get 0xC100. The handles kept in mine_ and theirs_ belong to the
        // discarded Windows and must not be used here.
        windows_binding_.reset();
        windows_.reset();
        start();
        WNDCLASS wc{};
        wc.lpfnWndProc = Log::proc;
        wc.lpszClassName = "First";
        EXPECT_EQ(RegisterClass(&wc), 0xC100);
        wc.lpszClassName = "Second";
        EXPECT_EQ(RegisterClass(&wc), 0xC101);
    }
}

TEST_F(MessageTest, GeometryAndMetrics) {
    settings().screen_width = 800;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
    // MoveWindow takes a width and height while GetWindowRect gives edges: 10 + 300 = 310 and 20 +
    // 200 = 220.
    MoveWindow(mine_, 10, 20, 300, 200, FALSE);
    RECT r{};
    GetWindowRect(mine_, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    OffsetRect(&r, -r.left, -r.top);
    EXPECT_EQ(r.right, 300);
    const HWND defaulted = CreateWindow("Log", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 377, 241, 0, 0, 0, nullptr);
    // The default position is up to Windows, so only the width is checked, as a difference of
    // edges.
    GetWindowRect(defaulted, &r);
    EXPECT_EQ(r.right - r.left, 377);
    EXPECT_FALSE(IsWindowVisible(defaulted)) << "never shown";
}

class KernelTest : public testing::TestWindows {};

TEST_F(KernelTest, AtomsMemoryTextVersion) {
    start();
    const ATOM a = GlobalAddAtom("PROGMAN");
    EXPECT_GE(a, 0xC000);
    // The second add returns the same atom and raises its reference count to 2, which is why it
    // takes two deletes below before the name is no longer found.
    EXPECT_EQ(GlobalAddAtom("progman"), a) << "atoms ignore case";
    char name[16];
    EXPECT_EQ(GlobalGetAtomName(a, name, sizeof name), 7u);
    EXPECT_STREQ(name, "PROGMAN");
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), a) << "one reference left";
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("PROGMAN"), 0);
    // A name of the form "#number" is an integer atom: the number itself is the atom.
    EXPECT_EQ(GlobalAddAtom("#123"), 123);

    const HGLOBAL h = GlobalAlloc(GMEM_DDESHARE, 1024);
    ASSERT_NE(h, 0);
    EXPECT_EQ(GlobalSize(h), 1024u);
    char* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_DDESHARE, GMEM_DDESHARE);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
    // GlobalFree returns the handle on failure and 0 on success. The unlock brings the lock count
    // from 1 to 0, and only then does the second free succeed.
    EXPECT_EQ(GlobalFree(h), h) << "a locked block is not freed";
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalFree(h), 0);
    EXPECT_EQ(GlobalSize(h), 0u);

    EXPECT_EQ(lstrcmpi("Vendax Kineta", "VENDAX KINETA"), 0);
    EXPECT_LT(lstrcmpi("abc", "ABD"), 0);
    EXPECT_GT(lstrcmpi("b", "A"), 0);
    char out[64];
    EXPECT_EQ(wsprintf(out, "group%d", 49), 7);
    EXPECT_STREQ(out, "group49");

    settings().version_major = 3;
    settings().version_minor = 95;
    // The major version is in the low byte and the minor in the high byte: 95 is 0x5F, giving
    // 0x5F03.
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x5F03u);
    char dir[40];
    EXPECT_EQ(GetWindowsDirectory(dir, sizeof dir), 10u);
    EXPECT_STREQ(dir, "C:\\WINDOWS");
    // On success the length excludes the terminator, but a buffer that is too small gets the size
    // to allocate: 17 characters of C:\WINDOWS\SYSTEM plus 1 is 18.
    EXPECT_EQ(GetSystemDirectory(dir, 5), 18u) << "too small: the size it needs";
}

TEST_F(KernelTest, FilesThroughTheVirtualDisks) {
    write("C/DATA.BIN", "0123456789");
    start();
    const HFILE f = _lopen("C:\\DATA.BIN", READ);
    ASSERT_NE(f, HFILE_ERROR);
    char buffer[8] = {};
    EXPECT_EQ(_llseek(f, 4, 0), 4);
    EXPECT_EQ(_lread(f, buffer, 3), 3u);
    EXPECT_STREQ(buffer, "456");
    // Origin 2 seeks from the end, so the result is the file's size, and a read from there returns
    // 0 bytes, not an error.
    EXPECT_EQ(_llseek(f, 0, 2), 10);
    EXPECT_EQ(_lread(f, buffer, 3), 0u);
    EXPECT_EQ(_lwrite(f, "x", 1), static_cast<UINT>(HFILE_ERROR)) << "opened for reading";
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lopen("C:\\NONE.BIN", READ), HFILE_ERROR);
    const HFILE g = _lcreat("C:\\NEW.BIN", 0);
    ASSERT_NE(g, HFILE_ERROR);
    EXPECT_EQ(_lwrite(g, "abc", 3), 3u);
    EXPECT_EQ(_lclose(g), 0);
    EXPECT_EQ(read("C/NEW.BIN"), "abc");
}

} // namespace
} // namespace win16
