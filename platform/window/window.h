// Windows with a message queue, in the message model the game's window procedure is written for: window
// classes with a procedure, creation and destruction messages, a per-thread queue with peek, dispatch and
// post, timers, the cursor clip and show counter, a thread keyboard hook, and message boxes. Over SDL2
// when a display is there (SDL events become messages); headless otherwise, with a test face of user
// actions and scripted message-box answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct S_WINDOW;
using WindowHandle = S_WINDOW*;

// Message numbers and parameters with the values the window procedure compares against.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_CANCELMODE = 0x001F;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_INPUTLANGCHANGE = 0x0051;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr uint32_t WM_IME_CHAR = 0x0286;

// Parts of the input method's composition named by WM_IME_COMPOSITION's lParam and read with
// GetCompositionString.
inline constexpr uint32_t GCS_COMPSTR = 0x0008;
inline constexpr uint32_t GCS_COMPCLAUSE = 0x0020;
inline constexpr uint32_t GCS_RESULTSTR = 0x0800;

inline constexpr uintptr_t SIZE_RESTORED = 0;
inline constexpr uintptr_t SIZE_MINIMIZED = 1;
inline constexpr uintptr_t SIZE_MAXIMIZED = 2;
inline constexpr uintptr_t WA_INACTIVE = 0;
inline constexpr uintptr_t WA_ACTIVE = 1;
inline constexpr uintptr_t WA_CLICKACTIVE = 2;

// Virtual keys the keyboard hook and the key latch look at.
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_MENU = 0x12; // Alt
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_F10 = 0x79;

// Message-box types and answers.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;

// Window styles: a framed window and a window without a frame (full screen and borderless).
inline constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr uint32_t WS_POPUP = 0x80000000;

inline constexpr uint32_t kDefaultPosition = 0x80000000;

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

struct S_MESSAGE {
    WindowHandle window = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

struct S_RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Classes. False when a class of the name is already registered (RegisterWindowClass) or unknown.
bool RegisterWindowClass(std::string_view className, WindowProcedure procedure);
bool IsWindowClassRegistered(std::string_view className);
bool UnregisterWindowClass(std::string_view className);

// Creates a window of a registered class (title in UTF-8); its procedure receives WM_CREATE before this
// returns. Null for an unknown class.
WindowHandle CreateWindow(std::string_view className, std::string_view title, uint32_t style, int32_t x,
                          int32_t y, int32_t width, int32_t height);
// Sends WM_DESTROY, then forgets the window. False for an unknown handle.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// Shows a picture of 8-bit RGBA rows in the window's client area, scaled to fit. False for a headless
// window (nothing to show) or an unknown handle.
bool PresentPixels(WindowHandle window, uint32_t width, uint32_t height, const uint8_t* rgba);
// Whether windows are real ones on a display (false on the headless desktop).
bool HasDisplayWindows();
// A live window of the class, or null.
WindowHandle FindWindowByClass(std::string_view className);
// What the system does by default: WM_CLOSE destroys the window; everything else answers 0.
intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

bool SetWindowStyle(WindowHandle window, uint32_t style);
uint32_t GetWindowStyle(WindowHandle window);
bool SetWindowPosition(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
bool GetClientRect(WindowHandle window, S_RECT* rect);
bool GetWindowRectOnScreen(WindowHandle window, S_RECT* rect);
bool ShowWindowMinimized(WindowHandle window);
bool ShowWindowRestored(WindowHandle window);
bool IsIconic(WindowHandle window);
bool SetForegroundWindow(WindowHandle window);
std::string GetWindowTitle(WindowHandle window);

// Queue. PeekMessage first turns the backend's pending events and due timers into messages.
bool PeekMessage(S_MESSAGE* message, bool remove);
intptr_t DispatchMessage(const S_MESSAGE& message);
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int32_t exitCode);

// Timers post WM_TIMER with the id as wParam every period while they run.
bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs);
bool KillTimer(WindowHandle window, uintptr_t id);

// Thread keyboard hook: returns true to swallow a key message before the window sees it.
using KeyboardHook = bool (*)(uint32_t virtualKey, intptr_t flags);
bool InstallKeyboardHook(KeyboardHook hook);
void RemoveKeyboardHook();

// Cursor: clip rectangle in screen coordinates (null releases), show counter, position.
bool ClipCursor(const S_RECT* rect);
bool GetCursorClip(S_RECT* rect);
// Adds 1 (show) or -1 (hide) to the display counter; the cursor is visible while it is at least 0.
int32_t ShowCursor(bool show);
bool GetCursorPos(int32_t* x, int32_t* y);
// A zero relative mouse movement, so that screen savers and display sleep do not start.
void KeepDisplayAwake();

// Raw device input as the backend sees it, for the buffered input devices: keys by SDL scan code (no
// auto-repeat), relative mouse motion, mouse buttons (SDL numbering) and wheel steps.
enum class E_RAW_INPUT : uint32_t {
    KEY = 0,
    MOUSE_MOTION = 1,
    MOUSE_BUTTON = 2,
    MOUSE_WHEEL = 3,
};
struct S_RAW_INPUT {
    E_RAW_INPUT kind = E_RAW_INPUT::KEY;
    uint32_t code = 0; // SDL scan code or mouse button
    int32_t x = 0;     // motion or wheel
    int32_t y = 0;
    bool down = false;
};
using RawInputSink = void (*)(const S_RAW_INPUT& input);
void SetRawInputSink(RawInputSink sink);

// Message box with UTF-8 texts; the answer (IDOK, IDYES, IDNO).
int32_t MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, uint32_t type);

// Test face of the headless backend.
struct S_MESSAGE_BOX_QUESTION {
    std::string text;
    std::string caption;
    uint32_t type = 0;
};
// Answers given to the next message boxes in order; with none left a box answers its first button.
void ScriptMessageBoxAnswers(const std::vector<int32_t>& answers);
std::vector<S_MESSAGE_BOX_QUESTION> TakeMessageBoxQuestions();
// Text input of the input method (composition and candidate windows) for a window: off while no text
// entry is open, so that no composition window appears during play. On SDL it starts and stops SDL's
// text input; the state is kept on every backend.
void SetTextInputEnabled(WindowHandle window, bool enabled);
bool IsTextInputEnabled(WindowHandle window);
// The input method's context of a window. Editing text starts a composition (WM_IME_STARTCOMPOSITION,
// then WM_IME_COMPOSITION with GCS_COMPSTR); committed text during a composition becomes its result
// (GCS_RESULTSTR, then WM_IME_ENDCOMPOSITION); committed text without one arrives as WM_CHAR.
// GetCompositionString answers the byte length of the part (GCS_COMPSTR or GCS_RESULTSTR) without an
// output, else copies at most capacityBytes and answers the bytes copied; -1 for an unknown window or part.
int32_t GetCompositionString(WindowHandle window, uint32_t kind, char16_t* output, int32_t capacityBytes);
// Empty text cancels the composition string.
bool SetCompositionString(WindowHandle window, std::u16string_view text);
// The composition string becomes the result (posted as GCS_RESULTSTR).
bool CompleteComposition(WindowHandle window);
void SetCandidateWindowPosition(WindowHandle window, int32_t x, int32_t y);

// User actions, turned into the messages a real window would receive at the next peek.
void SimulateCloseButton(WindowHandle window);
void SimulateMinimize(WindowHandle window);
void SimulateRestore(WindowHandle window);
void SimulateFocus(WindowHandle window, bool active);
void SimulateResize(WindowHandle window, int32_t width, int32_t height);
void SimulateKey(WindowHandle window, uint32_t virtualKey, bool down, bool repeat = false);
void SimulateCharacter(WindowHandle window, uint32_t character);
// The keyboard layout changed (WM_INPUTLANGCHANGE).
void SimulateInputLanguageChange(WindowHandle window);
// The input method's editing text ("" ends the composition) and committed text.
void SimulateComposition(WindowHandle window, std::string_view utf8);
void SimulateCommittedText(WindowHandle window, std::string_view utf8);
void SimulateCursorPos(int32_t x, int32_t y);
// Timers fire from this clock when it is set (milliseconds), else from the process clock.
void SetManualTimerClock(bool manual);
void AdvanceTimerClock(uint32_t milliseconds);
int32_t GetCursorShowCounter();
// Unattended runs: after this many message-pump passes (peeks that find the queue empty) the headless
// backend posts a close with a non-zero word parameter (no question asked) to the first window; 0 never.
// The environment variable QH_CLOSE_AFTER_PUMPS sets it at the first peek.
void SetCloseAfterPumpPasses(uint32_t passes);
// Forgets every window, class, message, timer, hook and scripted answer (tests start clean).
void ResetWindowSystemForTest();

} // namespace plat
