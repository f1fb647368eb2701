// MODIFIERGROUPE and its hidden window: a DDE conversation with Program Manager in which every
// acknowledgement, positive or not, makes the window procedure send the next command.
#include "setupaux/setupaux.h"

#include <cstdio>
#include <cstring>

namespace {

// Sends Program Manager a fixed series of commands, one for each acknowledgement. MODIFIERGROUPE
// reads its two strings, creates the window, has it allocate the command block and copy the
// strings, then broadcasts the DDE initiation. From there the window procedure drives the work:
// each WM_DDE_ACK raises etape and posts the next command, and the last step frees the block and
// ends the message loop. The state lives in file-level variables, so only one conversation can run
// at a time.
constexpr UINT GRPM_START = WM_USER;
constexpr UINT GRPM_SETDIR = WM_USER + 1;
constexpr UINT GRPM_SETARG = WM_USER + 2;
constexpr char szClassName[] = "ModifierGrpWClass";
constexpr std::size_t COMMAND_BLOCK = 1024;

char repertoire[300]; // installation directory, id 1234
char argument[100];   // text after VIEWFLIP.EXE, id 1235

// The window procedure's own copies and the conversation's state.
char grprepertoire[300];
char grpargument[100];
// Handle and locked pointer are set together by GRPM_START and cleared together, either at step 14
// or when no server answers.
HGLOBAL hCommandes = 0;
LPSTR lpCommandes = nullptr;
HWND hServeur = 0;
// -1 means that nobody has answered. The acknowledgement of the initiation makes it 0, and that of
// the fourteenth command makes it 14.
int etape = -1;

void EnvoieCommande(HWND hwnd, const char* commande) {
    // The same block carries every command, so it may be overwritten only after the previous
    // command has been acknowledged.
    std::snprintf(lpCommandes, COMMAND_BLOCK, "%s", commande);
    PostMessage(hServeur, WM_DDE_EXECUTE, hwnd, MAKELPARAM(0, hCommandes));
}

void EnvoieAddItem(HWND hwnd, const char* programme, const char* nom) {
    char commande[COMMAND_BLOCK];
    std::snprintf(commande, sizeof commande, "[AddItem(%s\\%s, %s)]", grprepertoire, programme,
                  nom);
    EnvoieCommande(hwnd, commande);
}

void EtapeSuivante(HWND hwnd) {
    char commande[COMMAND_BLOCK];
    switch (etape) {
    case 0:
        // 0 puts up the wait cursor; step 14 passes 1 to bring the arrow back.
        ShowWaitCursor(0);
        EnvoieCommande(hwnd, "[CreateGroup(Vendax Kineta)]");
        break;
    case 1: EnvoieCommande(hwnd, "[ShowGroup(1)]"); break;
    // ReplaceItem removes an existing item and keeps its place for the AddItem that follows. If
    // there is no such item it is refused, and AddItem simply adds one.
    case 2: EnvoieCommande(hwnd, "[ReplaceItem(Homespun Composer)]"); break;
    case 3: EnvoieAddItem(hwnd, "KINETAHC.EXE", "Homespun Composer"); break;
    case 4: EnvoieCommande(hwnd, "[ReplaceItem(Deck Config)]"); break;
    case 5: EnvoieAddItem(hwnd, "DECKCONF.EXE", "Deck Config"); break;
    case 6: EnvoieCommande(hwnd, "[ReplaceItem(Sound Levels)]"); break;
    case 7: EnvoieAddItem(hwnd, "SNDLEVEL.EXE", "Sound Levels"); break;
    case 8: EnvoieCommande(hwnd, "[ReplaceItem(View Flip)]"); break;
    case 9:
        std::snprintf(commande, sizeof commande, "[AddItem(%s\\VIEWFLIP.EXE %s, View Flip)]",
                      grprepertoire, grpargument);
        EnvoieCommande(hwnd, commande);
        break;
    case 10: EnvoieCommande(hwnd, "[DeleteItem(Compacta!)]"); break;
    // Each DeleteItem removes one item, so three rounds clear up to three items of the same name.
    // Refused rounds still advance.
    case 11:
    case 12:
    case 13: EnvoieCommande(hwnd, "[DeleteItem(Deck Remote)]"); break;
    case 14:
        ShowWaitCursor(1);
        GlobalUnlock(hCommandes);
        GlobalFree(hCommandes);
        hCommandes = 0;
        lpCommandes = nullptr;
        PostQuitMessage(1);
        break;
    default: break;
    }
}

void CopieTexte(char* vers, std::size_t taille, const char* de) {
    std::snprintf(vers, taille, "%s", de ? de : "");
}

} // namespace

LRESULT MODIFIERGRPWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DDE_ACK:
        // The sender is the server window in both kinds of acknowledgement, to the initiation and
        // to a command. lParam, which tells acceptance from refusal, is not looked at.
        hServeur = static_cast<HWND>(wParam);
        ++etape;
        EtapeSuivante(hwnd);
        return 0;
    case GRPM_START:
        hCommandes = GlobalAlloc(GMEM_DDESHARE, COMMAND_BLOCK);
        // The 0 makes MODIFIERGROUPE remove the window and class before any atom is added.
        if (hCommandes == 0) return 0;
        lpCommandes = static_cast<LPSTR>(GlobalLock(hCommandes));
        etape = -1;
        return 1;
    case GRPM_SETDIR:
        CopieTexte(grprepertoire, sizeof grprepertoire, reinterpret_cast<const char*>(lParam));
        return 0;
    case GRPM_SETARG:
        CopieTexte(grpargument, sizeof grpargument, reinterpret_cast<const char*>(lParam));
        return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LONG MODIFIERGROUPE(HWND hwnd, LPVOID strings, LPVOID numbers) {
    (void)hwnd, (void)numbers;
    // An argument longer than its buffer is cut to 99 characters.
    GetString(strings, ID_DIRECTORY, repertoire, sizeof repertoire);
    GetString(strings, ID_VIEWFLIPARG, argument, sizeof argument);

    WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = MODIFIERGRPWNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstDLL;
    wc.hIcon = LoadIcon(0, IDI_APPLICATION);
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = szClassName;
    RegisterClass(&wc);

    const HWND hGrp = CreateWindow(szClassName, "Modifier Groupe", WS_OVERLAPPEDWINDOW,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 377, 241, 0, 0, hInstDLL, nullptr);
    if (hGrp == 0) {
        UnregisterClass(szClassName, hInstDLL);
        return 0;
    }
    if (SendMessage(hGrp, GRPM_START, 0, 0) == 0) {
        DestroyWindow(hGrp);
        UnregisterClass(szClassName, hInstDLL);
        return 0;
    }
    SendMessage(hGrp, GRPM_SETDIR, 0, reinterpret_cast<LPARAM>(repertoire));
    SendMessage(hGrp, GRPM_SETARG, 0, reinterpret_cast<LPARAM>(argument));

    const ATOM aApplication = GlobalAddAtom("PROGMAN");
    const ATOM aTopic = GlobalAddAtom("PROGMAN");
    // SendMessage returns only after the windows have handled the broadcast, so a server's
    // acknowledgement has already reached the window procedure when etape is tested below. The
    // atoms can be deleted then too.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, hGrp, MAKELPARAM(aApplication, aTopic));
    GlobalDeleteAtom(aApplication);
    GlobalDeleteAtom(aTopic);

    // Step 14 will not come without a server, so the block is freed here and the message loop is
    // not entered.
    if (etape == -1) {
        GlobalUnlock(hCommandes);
        GlobalFree(hCommandes);
        hCommandes = 0;
        lpCommandes = nullptr;
        DestroyWindow(hGrp);
        UnregisterClass(szClassName, hInstDLL);
        return 0;
    }

    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The block was already freed at step 14. The window must go before its class, since a class
    // with a live window cannot be unregistered.
    DestroyWindow(hGrp);
    UnregisterClass(szClassName, hInstDLL);
    return 0;
}
