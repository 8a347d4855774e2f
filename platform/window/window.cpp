// Window records, the message queue, timers, cursor and message boxes, over SDL2 or the headless desktop.
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/kernel/clock.h"
#include "platform/text/code_page.h"
#include "platform/window/sdl_video.h"

namespace plat {

struct S_WINDOW {
    std::string className;
    std::string title;
    WindowProcedure procedure = nullptr;
    uint32_t style = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool iconic = false;
    SDL_Window* sdlWindow = nullptr;
    // The input method's context: the running composition and the last result, in UTF-16.
    bool composing = false;
    std::u16string composition;
    std::u16string result;
};

namespace {

struct S_TIMER {
    WindowHandle window;
    uintptr_t id;
    uint32_t period;
    int64_t due;
};

// Reached from the main thread; PostMessage may come from any thread, so everything is under one lock,
// released around calls into window procedures.
struct S_SYSTEM {
    std::recursive_mutex lock;
    std::map<std::string, WindowProcedure, std::less<>> classes;
    std::vector<std::unique_ptr<S_WINDOW>> windows;
    std::deque<S_MESSAGE> queue;
    std::vector<S_TIMER> timers;
    KeyboardHook hook = nullptr;
    bool clipped = false;
    S_RECT clip;
    int32_t cursorCounter = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    std::deque<int32_t> scriptedAnswers;
    std::vector<S_MESSAGE_BOX_QUESTION> questions;
    bool manualClock = false;
    int64_t manualNow = 0;
    RawInputSink rawSink = nullptr;
    bool closeAfterRead = false;
    uint32_t closeAfterPasses = 0; // 0: never
    uint32_t emptyPasses = 0;
};

S_SYSTEM& System() {
    static S_SYSTEM system;
    return system;
}

int64_t NowMs(const S_SYSTEM& system) {
    return system.manualClock ? system.manualNow : MillisecondsSinceStart();
}

S_WINDOW* Find(S_SYSTEM& system, WindowHandle window) {
    for (const auto& owned : system.windows) {
        if (owned.get() == window) {
            return owned.get();
        }
    }
    return nullptr;
}

intptr_t PackSize(int32_t width, int32_t height) {
    return static_cast<intptr_t>((static_cast<uint32_t>(width) & 0xFFFF) |
                                 (static_cast<uint32_t>(height) & 0xFFFF) << 16);
}

void Post(S_SYSTEM& system, WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    system.queue.push_back({window, message, wParam, lParam});
}

// The input method's editing text (empty: the composition ended without a result).
void EditComposition(S_SYSTEM& system, S_WINDOW* window, std::string_view utf8) {
    if (utf8.empty()) {
        if (window->composing) {
            window->composing = false;
            window->composition.clear();
            Post(system, window, WM_IME_ENDCOMPOSITION, 0, 0);
        }
        return;
    }
    if (!window->composing) {
        window->composing = true;
        window->result.clear();
        Post(system, window, WM_IME_STARTCOMPOSITION, 0, 0);
    }
    window->composition = plat::ToUtf16(utf8);
    Post(system, window, WM_IME_COMPOSITION, 0, static_cast<intptr_t>(GCS_COMPSTR | GCS_COMPCLAUSE));
}

// Committed text: the result of a running composition, or characters typed without one.
void CommitText(S_SYSTEM& system, S_WINDOW* window, std::string_view utf8) {
    if (!window->composing) {
        for (const char c : utf8) {
            Post(system, window, WM_CHAR, static_cast<uint8_t>(c), 0);
        }
        return;
    }
    window->composition.clear();
    window->result = plat::ToUtf16(utf8);
    Post(system, window, WM_IME_COMPOSITION, 0, static_cast<intptr_t>(GCS_RESULTSTR));
    window->composing = false;
    Post(system, window, WM_IME_ENDCOMPOSITION, 0, 0);
}

// Keys of SDL turned into the virtual keys the game's key latch reads; letters and digits map to their
// upper-case ASCII codes.
uint32_t VirtualKeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_F10:
        return VK_F10;
    default:
        if (key >= 'a' && key <= 'z') {
            return static_cast<uint32_t>(key - 'a' + 'A');
        }
        if (key >= '0' && key <= '9') {
            return static_cast<uint32_t>(key);
        }
        return 0;
    }
}

WindowHandle WindowOfSdl(S_SYSTEM& system, uint32_t windowId) {
    for (const auto& owned : system.windows) {
        if (owned->sdlWindow != nullptr && SDL_GetWindowID(owned->sdlWindow) == windowId) {
            return owned.get();
        }
    }
    return nullptr;
}

void TranslateSdlEvents(S_SYSTEM& system) {
    if (!AcquireSdlVideo()) {
        return;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_WINDOWEVENT: {
            WindowHandle window = WindowOfSdl(system, event.window.windowID);
            if (window == nullptr) {
                break;
            }
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                Post(system, window, WM_CLOSE, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Post(system, window, WM_ACTIVATE, WA_ACTIVE, 0);
                Post(system, window, WM_SETFOCUS, 0, 0);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Post(system, window, WM_ACTIVATE, WA_INACTIVE, 0);
                Post(system, window, WM_KILLFOCUS, 0, 0);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                window->iconic = true;
                Post(system, window, WM_SIZE, SIZE_MINIMIZED, 0);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                window->iconic = false;
                SDL_GetWindowSize(window->sdlWindow, &window->width, &window->height);
                Post(system, window, WM_SIZE, SIZE_RESTORED, PackSize(window->width, window->height));
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                SDL_GetWindowSize(window->sdlWindow, &window->width, &window->height);
                Post(system, window, WM_SIZE, SIZE_MAXIMIZED, PackSize(window->width, window->height));
                break;
            default:
                break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (system.rawSink != nullptr && event.key.repeat == 0) {
                S_RAW_INPUT raw;
                raw.kind = E_RAW_INPUT::KEY;
                raw.code = static_cast<uint32_t>(event.key.keysym.scancode);
                raw.down = event.type == SDL_KEYDOWN;
                system.rawSink(raw);
            }
            WindowHandle window = WindowOfSdl(system, event.key.windowID);
            const uint32_t key = VirtualKeyOf(event.key.keysym.sym);
            if (window != nullptr && key != 0) {
                const intptr_t flags = event.key.repeat != 0 ? intptr_t{1} << 30 : 0;
                Post(system, window, event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, key, flags);
            }
            break;
        }
        case SDL_TEXTINPUT: {
            if (S_WINDOW* window = WindowOfSdl(system, event.text.windowID); window != nullptr) {
                CommitText(system, window, event.text.text);
            }
            break;
        }
        case SDL_KEYMAPCHANGED:
            // The keyboard layout changed: every window hears of the new input language.
            for (const auto& owned : system.windows) {
                Post(system, owned.get(), WM_INPUTLANGCHANGE, 0, 0);
            }
            break;
        case SDL_TEXTEDITING: {
            if (S_WINDOW* window = WindowOfSdl(system, event.edit.windowID); window != nullptr) {
                EditComposition(system, window, event.edit.text);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            system.cursorX = event.motion.x;
            system.cursorY = event.motion.y;
            if (system.rawSink != nullptr) {
                S_RAW_INPUT raw;
                raw.kind = E_RAW_INPUT::MOUSE_MOTION;
                raw.x = event.motion.xrel;
                raw.y = event.motion.yrel;
                system.rawSink(raw);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (system.rawSink != nullptr) {
                S_RAW_INPUT raw;
                raw.kind = E_RAW_INPUT::MOUSE_BUTTON;
                raw.code = event.button.button;
                raw.down = event.type == SDL_MOUSEBUTTONDOWN;
                system.rawSink(raw);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (system.rawSink != nullptr) {
                S_RAW_INPUT raw;
                raw.kind = E_RAW_INPUT::MOUSE_WHEEL;
                raw.y = event.wheel.y;
                system.rawSink(raw);
            }
            break;
        default:
            break;
        }
    }
}

void FireTimers(S_SYSTEM& system) {
    const int64_t now = NowMs(system);
    for (S_TIMER& timer : system.timers) {
        if (now >= timer.due) {
            Post(system, timer.window, WM_TIMER, timer.id, 0);
            timer.due = now + timer.period;
        }
    }
}

} // namespace

bool RegisterWindowClass(std::string_view className, WindowProcedure procedure) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (procedure == nullptr || className.empty() || system.classes.count(className) != 0) {
        return false;
    }
    system.classes.emplace(std::string(className), procedure);
    return true;
}

bool IsWindowClassRegistered(std::string_view className) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    return system.classes.count(className) != 0;
}

bool UnregisterWindowClass(std::string_view className) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    const auto it = system.classes.find(className);
    if (it == system.classes.end()) {
        return false;
    }
    system.classes.erase(it);
    return true;
}

WindowHandle CreateWindow(std::string_view className, std::string_view title, uint32_t style, int32_t x,
                          int32_t y, int32_t width, int32_t height) {
    S_SYSTEM& system = System();
    WindowHandle window = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(system.lock);
        const auto it = system.classes.find(className);
        if (it == system.classes.end()) {
            return nullptr;
        }
        auto owned = std::make_unique<S_WINDOW>();
        owned->className = std::string(className);
        owned->title = std::string(title);
        owned->procedure = it->second;
        owned->style = style;
        owned->x = x == static_cast<int32_t>(kDefaultPosition) ? 0 : x;
        owned->y = y == static_cast<int32_t>(kDefaultPosition) ? 0 : y;
        owned->width = width == static_cast<int32_t>(kDefaultPosition) ? 1280 : width;
        owned->height = height == static_cast<int32_t>(kDefaultPosition) ? 720 : height;
        if (AcquireSdlVideo()) {
            owned->sdlWindow =
                SDL_CreateWindow(owned->title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 owned->width, owned->height, SDL_WINDOW_RESIZABLE);
        }
        window = owned.get();
        system.windows.push_back(std::move(owned));
        // The headless desktop gives a new window the focus, as a desktop's window manager does; a real
        // window's focus arrives with the desktop's own events.
        if (window->sdlWindow == nullptr) {
            Post(system, window, WM_ACTIVATE, WA_ACTIVE, 0);
            Post(system, window, WM_SETFOCUS, 0, 0);
        }
    }
    window->procedure(window, WM_CREATE, 0, 0);
    return window;
}

bool DestroyWindow(WindowHandle window) {
    S_SYSTEM& system = System();
    WindowProcedure procedure = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(system.lock);
        S_WINDOW* record = Find(system, window);
        if (record == nullptr) {
            return false;
        }
        procedure = record->procedure;
    }
    procedure(window, WM_DESTROY, 0, 0);
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    const auto it = std::find_if(system.windows.begin(), system.windows.end(),
                                 [window](const auto& owned) { return owned.get() == window; });
    if (it == system.windows.end()) {
        return true; // destroyed again from inside its own destroy message
    }
    if ((*it)->sdlWindow != nullptr) {
        SDL_DestroyWindow((*it)->sdlWindow);
    }
    system.timers.erase(std::remove_if(system.timers.begin(), system.timers.end(),
                                       [window](const S_TIMER& timer) { return timer.window == window; }),
                        system.timers.end());
    // Messages still queued for the window go nowhere.
    for (S_MESSAGE& message : system.queue) {
        if (message.window == window && message.message != WM_QUIT) {
            message.window = nullptr;
            message.message = 0;
        }
    }
    system.windows.erase(it);
    return true;
}

bool IsWindow(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    return Find(system, window) != nullptr;
}

bool PresentPixels(WindowHandle window, uint32_t width, uint32_t height, const uint8_t* rgba) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* owned = Find(system, window);
    if (owned == nullptr || owned->sdlWindow == nullptr || rgba == nullptr || width == 0 || height == 0 ||
        width > 16384 || height > 16384) {
        return false;
    }
    SDL_Surface* target = SDL_GetWindowSurface(owned->sdlWindow);
    // SDL reads the rows without writing them; the cast is its signature's.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(rgba), static_cast<int>(width), static_cast<int>(height), 32,
        static_cast<int>(width * 4), SDL_PIXELFORMAT_RGBA32);
    const bool shown = target != nullptr && picture != nullptr &&
                       SDL_BlitScaled(picture, nullptr, target, nullptr) == 0 &&
                       SDL_UpdateWindowSurface(owned->sdlWindow) == 0;
    if (picture != nullptr) {
        SDL_FreeSurface(picture);
    }
    return shown;
}

bool HasDisplayWindows() {
    return AcquireSdlVideo();
}

WindowHandle FindWindowByClass(std::string_view className) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    for (const auto& owned : system.windows) {
        if (owned->className == className) {
            return owned.get();
        }
    }
    return nullptr;
}

intptr_t DefWindowProc(WindowHandle window, uint32_t message, uintptr_t, intptr_t) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    S_SYSTEM& system = System();
    WindowProcedure procedure = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(system.lock);
        S_WINDOW* record = Find(system, window);
        if (record == nullptr) {
            return 0;
        }
        procedure = record->procedure;
    }
    return procedure(window, message, wParam, lParam);
}

bool SetWindowStyle(WindowHandle window, uint32_t style) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr) {
        return false;
    }
    record->style = style;
    if (record->sdlWindow != nullptr) {
        SDL_SetWindowBordered(record->sdlWindow, (style & WS_POPUP) != 0 ? SDL_FALSE : SDL_TRUE);
    }
    return true;
}

uint32_t GetWindowStyle(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    return record != nullptr ? record->style : 0;
}

bool SetWindowPosition(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    record->x = x;
    record->y = y;
    record->width = width;
    record->height = height;
    if (record->sdlWindow != nullptr) {
        SDL_SetWindowPosition(record->sdlWindow, x, y);
        SDL_SetWindowSize(record->sdlWindow, width, height);
    }
    return true;
}

bool GetClientRect(WindowHandle window, S_RECT* rect) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr || rect == nullptr) {
        return false;
    }
    *rect = {0, 0, record->width, record->height};
    return true;
}

bool GetWindowRectOnScreen(WindowHandle window, S_RECT* rect) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr || rect == nullptr) {
        return false;
    }
    *rect = {record->x, record->y, record->x + record->width, record->y + record->height};
    return true;
}

namespace {
// Minimises or restores the record and, in a real window, the window on screen.
bool SetIconic(WindowHandle window, bool iconic) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr) {
        return false;
    }
    record->iconic = iconic;
    if (record->sdlWindow != nullptr) {
        iconic ? SDL_MinimizeWindow(record->sdlWindow) : SDL_RestoreWindow(record->sdlWindow);
    }
    return true;
}
} // namespace

bool ShowWindowMinimized(WindowHandle window) {
    return SetIconic(window, true);
}

bool ShowWindowRestored(WindowHandle window) {
    return SetIconic(window, false);
}

bool IsIconic(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    return record != nullptr && record->iconic;
}

bool SetForegroundWindow(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record != nullptr && record->sdlWindow != nullptr) {
        SDL_RaiseWindow(record->sdlWindow);
    }
    return record != nullptr;
}

std::string GetWindowTitle(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    return record != nullptr ? record->title : std::string();
}

// Counts the pump passes of an unattended run (headless or in a real window) and posts its close when they
// are used up.
void CountEmptyPass(S_SYSTEM& system) {
    if (!system.closeAfterRead) {
        system.closeAfterRead = true;
        if (const char* value = std::getenv("QH_CLOSE_AFTER_PUMPS")) {
            system.closeAfterPasses = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
        }
    }
    if (system.closeAfterPasses == 0 || system.windows.empty()) {
        return;
    }
    if (++system.emptyPasses == system.closeAfterPasses) {
        Post(system, system.windows.front().get(), WM_CLOSE, 1, 0);
    }
}

bool PeekMessage(S_MESSAGE* message, bool remove) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    TranslateSdlEvents(system);
    FireTimers(system);
    if (system.queue.empty()) {
        CountEmptyPass(system);
    }
    while (!system.queue.empty()) {
        const S_MESSAGE front = system.queue.front();
        // Messages of destroyed windows were blanked; the keyboard hook sees keys before the window.
        const bool dropped =
            front.message == 0 ||
            (system.hook != nullptr && (front.message == WM_KEYDOWN || front.message == WM_KEYUP) &&
             system.hook(static_cast<uint32_t>(front.wParam), front.lParam));
        if (dropped) {
            system.queue.pop_front();
            continue;
        }
        if (message != nullptr) {
            *message = front;
        }
        if (remove) {
            system.queue.pop_front();
        }
        return true;
    }
    return false;
}

intptr_t DispatchMessage(const S_MESSAGE& message) {
    if (message.window == nullptr) {
        return 0;
    }
    return SendMessage(message.window, message.message, message.wParam, message.lParam);
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (window != nullptr && Find(system, window) == nullptr) {
        return false;
    }
    Post(system, window, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int32_t exitCode) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    Post(system, nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0);
}

bool SetTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (Find(system, window) == nullptr || periodMs == 0) {
        return false;
    }
    for (S_TIMER& timer : system.timers) {
        if (timer.window == window && timer.id == id) {
            timer.period = periodMs;
            timer.due = NowMs(system) + periodMs;
            return true;
        }
    }
    system.timers.push_back({window, id, periodMs, NowMs(system) + periodMs});
    return true;
}

bool KillTimer(WindowHandle window, uintptr_t id) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    const auto it = std::find_if(system.timers.begin(), system.timers.end(), [&](const S_TIMER& timer) {
        return timer.window == window && timer.id == id;
    });
    if (it == system.timers.end()) {
        return false;
    }
    system.timers.erase(it);
    return true;
}

bool InstallKeyboardHook(KeyboardHook hook) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.hook = hook;
    return hook != nullptr;
}

void RemoveKeyboardHook() {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.hook = nullptr;
}

bool ClipCursor(const S_RECT* rect) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.clipped = rect != nullptr;
    if (rect != nullptr) {
        system.clip = *rect;
    }
    return true;
}

bool GetCursorClip(S_RECT* rect) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (system.clipped && rect != nullptr) {
        *rect = system.clip;
    }
    return system.clipped;
}

int32_t ShowCursor(bool show) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.cursorCounter += show ? 1 : -1;
    if (AcquireSdlVideo()) {
        SDL_ShowCursor(system.cursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return system.cursorCounter;
}

bool GetCursorPos(int32_t* x, int32_t* y) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (x == nullptr || y == nullptr) {
        return false;
    }
    *x = system.cursorX;
    *y = system.cursorY;
    return true;
}

void KeepDisplayAwake() {
    if (AcquireSdlVideo()) {
        SDL_DisableScreenSaver();
    }
}

int32_t MessageBox(WindowHandle owner, std::string_view text, std::string_view caption, uint32_t type) {
    S_SYSTEM& system = System();
    const bool yesNo = (type & 0xF) == MB_YESNO;
    {
        std::lock_guard<std::recursive_mutex> guard(system.lock);
        system.questions.push_back({std::string(text), std::string(caption), type});
        if (!system.scriptedAnswers.empty()) {
            const int32_t answer = system.scriptedAnswers.front();
            system.scriptedAnswers.pop_front();
            return answer;
        }
    }
    if (AcquireSdlVideo()) {
        const std::string message(text);
        const std::string title(caption);
        SDL_MessageBoxButtonData buttons[2];
        int count = 0;
        if (yesNo) {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        } else {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                                    SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                IDOK, "OK"};
        }
        SDL_Window* parent = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(system.lock);
            if (S_WINDOW* record = Find(system, owner)) {
                parent = record->sdlWindow;
            }
        }
        const SDL_MessageBoxData data{
            SDL_MESSAGEBOX_INFORMATION, parent, title.c_str(), message.c_str(), count, buttons, nullptr};
        int answer = 0;
        if (SDL_ShowMessageBox(&data, &answer) == 0 && answer != -1) {
            return answer;
        }
        return yesNo ? IDNO : IDOK;
    }
    // Headless with nothing scripted: the first button.
    return yesNo ? IDYES : IDOK;
}

void SetRawInputSink(RawInputSink sink) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.rawSink = sink;
}

void ScriptMessageBoxAnswers(const std::vector<int32_t>& answers) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.scriptedAnswers.assign(answers.begin(), answers.end());
}

std::vector<S_MESSAGE_BOX_QUESTION> TakeMessageBoxQuestions() {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    return std::exchange(system.questions, {});
}

void SimulateCloseButton(WindowHandle window) {
    PostMessage(window, WM_CLOSE, 0, 0);
}

void SimulateMinimize(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (S_WINDOW* record = Find(system, window)) {
        record->iconic = true;
        Post(system, window, WM_ACTIVATE, WA_INACTIVE, 0);
        Post(system, window, WM_KILLFOCUS, 0, 0);
        Post(system, window, WM_SIZE, SIZE_MINIMIZED, 0);
    }
}

void SimulateRestore(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (S_WINDOW* record = Find(system, window)) {
        record->iconic = false;
        Post(system, window, WM_SIZE, SIZE_RESTORED, PackSize(record->width, record->height));
        Post(system, window, WM_ACTIVATE, WA_ACTIVE, 0);
        Post(system, window, WM_SETFOCUS, 0, 0);
    }
}

void SimulateFocus(WindowHandle window, bool active) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (Find(system, window) != nullptr) {
        Post(system, window, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
        Post(system, window, active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
    }
}

void SimulateResize(WindowHandle window, int32_t width, int32_t height) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (S_WINDOW* record = Find(system, window)) {
        record->width = width;
        record->height = height;
        Post(system, window, WM_ENTERSIZEMOVE, 0, 0);
        Post(system, window, WM_SIZE, SIZE_RESTORED, PackSize(width, height));
        Post(system, window, WM_EXITSIZEMOVE, 0, 0);
    }
}

namespace {
std::atomic<bool> g_textInput{true}; // SDL starts with text input on
} // namespace

void SetTextInputEnabled(WindowHandle window, bool enabled) {
    if (window == nullptr) {
        return;
    }
    g_textInput.store(enabled, std::memory_order_release);
    if (AcquireSdlVideo()) {
        enabled ? SDL_StartTextInput() : SDL_StopTextInput();
    }
}

bool IsTextInputEnabled(WindowHandle window) {
    return window != nullptr && g_textInput.load(std::memory_order_acquire);
}

void SimulateKey(WindowHandle window, uint32_t virtualKey, bool down, bool repeat) {
    PostMessage(window, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, repeat ? intptr_t{1} << 30 : 0);
}

void SimulateCharacter(WindowHandle window, uint32_t character) {
    PostMessage(window, WM_CHAR, character, 0);
}

void SimulateInputLanguageChange(WindowHandle window) {
    PostMessage(window, WM_INPUTLANGCHANGE, 0, 0);
}

void SimulateComposition(WindowHandle window, std::string_view utf8) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (S_WINDOW* record = Find(system, window)) {
        EditComposition(system, record, utf8);
    }
}

void SimulateCommittedText(WindowHandle window, std::string_view utf8) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    if (S_WINDOW* record = Find(system, window)) {
        CommitText(system, record, utf8);
    }
}

int32_t GetCompositionString(WindowHandle window, uint32_t kind, char16_t* output, int32_t capacityBytes) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    const S_WINDOW* record = Find(system, window);
    if (record == nullptr || (kind != GCS_COMPSTR && kind != GCS_RESULTSTR)) {
        return -1;
    }
    const std::u16string& text = kind == GCS_COMPSTR ? record->composition : record->result;
    const auto bytes = static_cast<int32_t>(text.size() * sizeof(char16_t));
    if (output == nullptr || capacityBytes <= 0) {
        return bytes;
    }
    const int32_t copied = std::min(bytes, capacityBytes) / static_cast<int32_t>(sizeof(char16_t));
    std::copy(text.begin(), text.begin() + copied, output);
    return copied * static_cast<int32_t>(sizeof(char16_t));
}

bool SetCompositionString(WindowHandle window, std::u16string_view text) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr) {
        return false;
    }
    record->composition.assign(text.begin(), text.end());
    return true;
}

bool CompleteComposition(WindowHandle window) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    S_WINDOW* record = Find(system, window);
    if (record == nullptr) {
        return false;
    }
    if (!record->composition.empty()) {
        record->result = record->composition;
        record->composition.clear();
        Post(system, record, WM_IME_COMPOSITION, 0, static_cast<intptr_t>(GCS_RESULTSTR));
    }
    return true;
}

void SetCandidateWindowPosition(WindowHandle window, int32_t x, int32_t y) {
    if (window == nullptr || !AcquireSdlVideo()) {
        return;
    }
    SDL_Rect rect{x, y, 1, 1};
    SDL_SetTextInputRect(&rect);
}

void SimulateCursorPos(int32_t x, int32_t y) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.cursorX = x;
    system.cursorY = y;
}

void SetManualTimerClock(bool manual) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.manualClock = manual;
    system.manualNow = 0;
}

void AdvanceTimerClock(uint32_t milliseconds) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.manualNow += milliseconds;
}

int32_t GetCursorShowCounter() {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    return system.cursorCounter;
}

void SetCloseAfterPumpPasses(uint32_t passes) {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    system.closeAfterRead = true;
    system.closeAfterPasses = passes;
    system.emptyPasses = 0;
}

void ResetWindowSystemForTest() {
    S_SYSTEM& system = System();
    std::lock_guard<std::recursive_mutex> guard(system.lock);
    for (const auto& owned : system.windows) {
        if (owned->sdlWindow != nullptr) {
            SDL_DestroyWindow(owned->sdlWindow);
        }
    }
    system.windows.clear();
    system.classes.clear();
    system.queue.clear();
    system.timers.clear();
    system.hook = nullptr;
    system.clipped = false;
    system.cursorCounter = 0;
    system.cursorX = 0;
    system.cursorY = 0;
    system.scriptedAnswers.clear();
    system.questions.clear();
    system.manualClock = false;
    system.manualNow = 0;
    system.closeAfterRead = true;
    system.closeAfterPasses = 0;
    system.emptyPasses = 0;
}

} // namespace plat
