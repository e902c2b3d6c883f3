/*
 * Shows the frames in a Windows window, keeps the tick clock and counts key presses.
 * EnterGraphicsMode opens and blackens the surface and only then starts the clock; until then the
 * tick is 0 and waiting returns at once. PresentFrame keeps a copy of the frame, scales it and
 * draws it, and the window procedure repaints from the same copy. Queued messages are dispatched
 * by Pump, which presenting, waiting and the key test call. Closing the window, or input to the
 * screensaver, goes through EndShow, which the show sees as one more key.
 */
#include "backends/windows/WindowsPlatform.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "backends/windows/Keys.h"
#include "backends/windows/Messages.h"
#include "backends/windows/PerformanceClock.h"
#include "backends/windows/WinText.h"
#include "machine/Letterbox.h"
#include "machine/PaletteLevels.h"
#include "text/LocalClock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace newyear {

namespace {

constexpr const wchar_t* kWindowClass = L"newyear-show";
constexpr const wchar_t* kWindowTitle = L"С новым годом";
constexpr int kMouseSlack = 4;  // pixels a screensaver's mouse may drift before it counts as a move
// Used to open the window and again to leave fullscreen, so that the frame comes back as it was.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// The high bit is set while the key is down, as of the message being handled rather than this very
// moment.
bool Held(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

WindowsPlatform::WindowsPlatform(const WinWindowRequest& request) : request_(request) {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  // At least 1, because every count is divided by it.
  frequency_ = std::max<std::int64_t>(frequency.QuadPart, 1);
  // Ticks are 55 ms apart: a plain timer's 15.6 ms steps would put frames
  // late by a third of a tick. Older systems (and older Wine) refuse the flag.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) timer_ = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  dib_.header.biSize = sizeof(BITMAPINFOHEADER);
  dib_.header.biPlanes = 1;
  dib_.header.biBitCount = 8;
  dib_.header.biCompression = BI_RGB;
  dib_.header.biClrUsed = 256;
}

WindowsPlatform::~WindowsPlatform() {
  // DestroyWindow sends WM_DESTROY, which Handle answers on this object, so its members must still
  // be there.
  if (window_ != nullptr) DestroyWindow(window_);
  if (timer_ != nullptr) CloseHandle(timer_);
}

std::int64_t WindowsPlatform::Now() const {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return CountsToNanoseconds(counter.QuadPart, frequency_);
}

// Counts from tick 0, not from now: 10 s into the show with 50 s to go gives 60 s. Before the
// start the first part is 0.
std::int64_t WindowsPlatform::NanosecondsToMoment(std::int64_t seconds) const {
  const std::int64_t sinceStart = started_ ? Now() - startNs_ : 0;
  return sinceStart + NanosecondsUntil(WallClockNow(), seconds);
}

std::int32_t WindowsPlatform::TickCount() {
  if (!started_) return 0;
  return TickReading(TicksIn(std::max<std::int64_t>(Now() - startNs_, 0)));
}

void WindowsPlatform::IdleUntilTick(std::int32_t tick) {
  if (!started_) return;
  const std::int64_t wait = NanosecondsUntilTick(tick, std::max<std::int64_t>(Now() - startNs_, 0));
  if (wait <= 0) return;
  if (timer_ != nullptr) {
    LARGE_INTEGER due{};
    // Rounded up so that the timer does not fire before the tick: 150 ns gives (150 + 99) / 100 =
    // 2 units, or 200 ns.
    due.QuadPart = -((wait + 99) / 100);  // relative, in 100 ns
    if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) != 0) {
      // Input wakes the wait early, which the caller allows for.
      MsgWaitForMultipleObjects(1, &timer_, FALSE, INFINITE, QS_ALLINPUT);
      Pump();
      return;
    }
  }
  // The fallback sleeps whole milliseconds rounded down, so 54.9 ms becomes 54 and the wait can
  // end just before the tick. Input does not cut it short.
  Sleep(static_cast<DWORD>(wait / 1000000));
  Pump();
}

bool WindowsPlatform::KeyWaiting() {
  Pump();
  // A preview has no window of its own and so gets no WM_DESTROY; the loss of its parent is
  // noticed here. The test itself takes no key, which is left to ReadKey.
  if (request_.mode == WinMode::kPreview && IsWindow(request_.parent) == 0) EndShow();
  return keys_ > 0;
}

void WindowsPlatform::ReadKey() {
  if (keys_ > 0) --keys_;
}

void WindowsPlatform::EndShow() {
  // Several causes may come in turn, such as WM_CLOSE and then WM_DESTROY; together they add a
  // single key.
  if (ended_) return;
  ended_ = true;
  ++keys_;
}

void WindowsPlatform::EnterGraphicsMode() {
  // The mode switch loads a palette whose entry 0 is black.
  for (RGBQUAD& colour : dib_.colours) colour = RGBQUAD{};
  // Cleared before OpenWindow, whose WM_SIZE already scales and paints what is in here.
  shown_.fill(0);
  OpenWindow();
  Layout();
  scaled_.Paint(shown_.data());
  if (window_ != nullptr) {
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
  }
  Pump();
  // Taken last, so the time spent opening the window costs the show no ticks.
  startNs_ = Now();
  started_ = true;
}

void WindowsPlatform::LeaveGraphicsMode() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
    window_ = nullptr;
  }
  // ShowCursor keeps a count, and this balances the FALSE in OpenWindow.
  if (request_.mode == WinMode::kScreensaver) ShowCursor(TRUE);
}

void WindowsPlatform::SetPaletteEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Only the table changes here; the colour appears with the next Draw, which hands the whole
  // palette over with the picture.
  RGBQUAD& colour = dib_.colours[index];
  colour.rgbRed = EightBitLevel(red);
  colour.rgbGreen = EightBitLevel(green);
  colour.rgbBlue = EightBitLevel(blue);
}

void WindowsPlatform::PresentFrame(const std::uint8_t* frame) {
  // The copy serves WM_SIZE and WM_PAINT, which may come when the caller's frame is already being
  // changed.
  std::copy_n(frame, kFrameBytes, shown_.begin());
  if (request_.mode == WinMode::kPreview) Layout();  // the settings may resize their preview
  scaled_.Paint(shown_.data());
  const HWND surface = Surface();
  if (surface != nullptr) {
    // Draws directly instead of waiting for a WM_PAINT; a preview's window is not ours and would
    // bring none.
    if (const HDC dc = GetDC(surface); dc != nullptr) {
      Draw(dc);
      ReleaseDC(surface, dc);
    }
  }
  Pump();
}

std::uint8_t* WindowsPlatform::AllocateFrameBlock(std::size_t bytes) {
  try {
    // The vector owns the block, and a second call could move it and leave the earlier pointer
    // dangling.
    frameBlock_.assign(bytes, 0);  // held until the process ends
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return frameBlock_.data();
}

void WindowsPlatform::WriteConsoleLine(std::string_view line) { Tell(Wide(line) + L"\n", true); }

void WindowsPlatform::OpenWindow() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const bool saver = request_.mode == WinMode::kScreensaver;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(NEWYEAR_IDI_ICON));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);  // fails harmlessly when already registered

  DWORD style = kWindowStyle;
  DWORD extended = 0;
  RECT place{};
  if (saver) {
    style = WS_POPUP;
    extended = WS_EX_TOPMOST;
    // The virtual screen spans all monitors and may start below 0: with left -1920 and a width of
    // 3840, right becomes 1920.
    place = RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    place.right = place.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    place.bottom = place.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    ShowCursor(FALSE);
  } else if (request_.mode == WinMode::kPreview) {
    // The preview draws straight into the window it is given: a child window of ours in another
    // program's window is not drawn under Wine, and a parent with WS_CLIPCHILDREN would hide one's
    // picture from a DC of its own. Each frame draws it all again, also after the settings repaint it.
    return;
  } else {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const PixelSize opening = InitialWindowSize(PixelSize{work.right - work.left, work.bottom - work.top});
    const WindowGeometry geometry = request_.geometry.value_or(WindowGeometry{});
    // Width and height fall back to the opening size separately. They measure the picture's area;
    // the next call grows the rectangle by the frame and moves its left and top below 0, so the
    // outer size is taken as differences.
    RECT frame{0, 0, geometry.width.value_or(opening.w), geometry.height.value_or(opening.h)};
    AdjustWindowRectEx(&frame, style, FALSE, extended);
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    int x = work.left + (work.right - work.left - w) / 2;
    int y = work.top + (work.bottom - work.top - h) / 2;
    if (geometry.x && geometry.y) {
      // X11's offsets are the outer frame's, from the screen's edges.
      x = geometry.fromRight ? GetSystemMetrics(SM_CXSCREEN) - w - *geometry.x : *geometry.x;
      y = geometry.fromBottom ? GetSystemMetrics(SM_CYSCREEN) - h - *geometry.y : *geometry.y;
    }
    place = RECT{x, y, x + w, y + h};
  }
  // The last argument reaches WindowProcedure in WM_NCCREATE, and messages are handled before this
  // call returns.
  window_ = CreateWindowExW(extended, kWindowClass, kWindowTitle, style, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr) throw WindowUnavailable(Utf8(ResourceText(NEWYEAR_IDS_NO_DISPLAY)));
  ShowWindow(window_, SW_SHOW);
  if (saver) SetForegroundWindow(window_);
  // Comes after the window has its normal place, which ToggleFullscreen remembers as the one to
  // return to.
  if (request_.mode == WinMode::kWindow && request_.fullscreen) ToggleFullscreen();
}

void WindowsPlatform::Pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      // Counted as a key, and the loop goes on until the queue is empty.
      EndShow();
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

HWND WindowsPlatform::Surface() const { return request_.mode == WinMode::kPreview ? request_.parent : window_; }

void WindowsPlatform::Layout() {
  const HWND surface = Surface();
  if (surface == nullptr) return;
  RECT client{};
  GetClientRect(surface, &client);
  // PresentFrame asks before each preview frame; an unchanged size keeps the tables and rows as
  // they are.
  if (request_.mode == WinMode::kPreview && client.right == scaledFor_.x && client.bottom == scaledFor_.y) return;
  scaledFor_ = POINT{client.right, client.bottom};
  PixelRect area{0, 0, client.right, client.bottom};
  // The area is in the window's own coordinates. If the virtual screen starts at -1920, the
  // primary monitor begins at x = 1920 inside the window.
  if (request_.mode == WinMode::kScreensaver) {
    // The picture on the primary monitor, whose corner is the virtual screen's (0, 0).
    area = PixelRect{-GetSystemMetrics(SM_XVIRTUALSCREEN), -GetSystemMetrics(SM_YVIRTUALSCREEN),
                     GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  const PixelRect rect = LetterboxRect(PixelSize{area.w, area.h});
  picture_ = RECT{area.x + rect.x, area.y + rect.y, area.x + rect.x + rect.w, area.y + rect.y + rect.h};
  // The scaler needs at least one pixel each way, while picture_ keeps the true size so that Draw
  // can skip an empty one.
  scaled_.Resize(std::max(rect.w, 1), std::max(rect.h, 1));
}

void WindowsPlatform::Draw(HDC dc) {
  RECT client{};
  GetClientRect(Surface(), &client);
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The bars: above, below, left and right of the picture.
  const RECT bars[] = {{client.left, client.top, client.right, picture_.top},
                       {client.left, picture_.bottom, client.right, client.bottom},
                       {client.left, picture_.top, picture_.left, picture_.bottom},
                       {picture_.right, picture_.top, client.right, picture_.bottom}};
  for (const RECT& bar : bars) {
    // A bar without width or height, as when the picture touches that edge, is left out.
    if (bar.right > bar.left && bar.bottom > bar.top) FillRect(dc, &bar, black);
  }
  if (picture_.right <= picture_.left || picture_.bottom <= picture_.top) return;
  dib_.header.biWidth = scaled_.Width();
  dib_.header.biHeight = -scaled_.Height();  // top-down rows
  // The rows already have the picture's size, so they are copied pixel for pixel.
  SetDIBitsToDevice(dc, picture_.left, picture_.top, static_cast<DWORD>(scaled_.Width()),
                    static_cast<DWORD>(scaled_.Height()), 0, 0, 0, static_cast<UINT>(scaled_.Height()), scaled_.Rows(),
                    reinterpret_cast<const BITMAPINFO*>(&dib_), DIB_RGB_COLORS);
}

void WindowsPlatform::ToggleFullscreen() {
  if (request_.mode != WinMode::kWindow || window_ == nullptr) return;
  if (!fullscreen_) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    placement_.length = sizeof(placement_);
    // Saved before the style and size change, or there would be no windowed place to restore.
    GetWindowPlacement(window_, &placement_);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // The whole style is overwritten, so WS_VISIBLE has to be named again. The frame follows the
    // new style only with SWP_FRAMECHANGED below.
    SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    const RECT& screen = monitor.rcMonitor;
    SetWindowPos(window_, HWND_TOP, screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
  } else {
    SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(kWindowStyle | WS_VISIBLE));
    SetWindowPlacement(window_, &placement_);
    SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  fullscreen_ = !fullscreen_;
}

LRESULT CALLBACK WindowsPlatform::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<WindowsPlatform*>(create->lpCreateParams)->window_ = window;  // before WM_SIZE comes
  }
  auto* platform = reinterpret_cast<WindowsPlatform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages arrive before WM_NCCREATE has stored the pointer; they get the default handling.
  if (platform == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  return platform->Handle(window, message, wParam, lParam);
}

LRESULT WindowsPlatform::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const bool saver = request_.mode == WinMode::kScreensaver;
  const bool preview = request_.mode == WinMode::kPreview;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (preview) break;
      if (saver) {
        // Modifier and lock keys end the screensaver too, since this comes before they are sorted
        // out.
        EndShow();
        return 0;
      }
      const bool repeat = (lParam & (1L << 30)) != 0;
      const bool alt = (lParam & (1L << 29)) != 0 || Held(VK_MENU);
      const bool ctrlOrWin = Held(VK_CONTROL) || Held(VK_LWIN) || Held(VK_RWIN);
      switch (ClassifyVirtualKey(static_cast<unsigned>(wParam), alt, ctrlOrWin)) {
        case WinKeyRole::kShowKey:
          ++keys_;  // auto-repeat counts too, as the PC's typematic repeat did
          break;
        case WinKeyRole::kToggleFullscreen:
          // Holding F11 down would otherwise switch back and forth with each repeat.
          if (!repeat) ToggleFullscreen();
          break;
        case WinKeyRole::kIgnored: break;
      }
      return 0;
    }
    case WM_SYSCHAR:
    case WM_CHAR: return 0;  // no beep for Alt+key
    // Windows uses the low four bits of wParam itself, so they are masked off before comparing.
    case WM_SYSCOMMAND:
      // Alt alone, F10, and the system's own screensaver while the show runs.
      if ((wParam & 0xFFF0) == SC_KEYMENU || (wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    case WM_MOUSEMOVE:
      if (saver) {
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The first message only sets the starting point, as one can arrive without any movement.
        // From x = 100, 104 is still drift and 105 ends the show.
        if (!firstMouse_) {
          firstMouse_ = at;
        } else if (std::abs(at.x - firstMouse_->x) > kMouseSlack || std::abs(at.y - firstMouse_->y) > kMouseSlack) {
          EndShow();
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
      if (saver) EndShow();
      break;
    case WM_ACTIVATEAPP:
      if (saver && wParam == FALSE) EndShow();
      break;
    case WM_SETCURSOR:
      if ((saver || fullscreen_) && LOWORD(lParam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_SIZE:
      // Layout may replace the rows with blank ones, so the last frame is scaled again before the
      // repaint.
      Layout();
      scaled_.Paint(shown_.data());
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND: return 1;  // Draw paints every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      // BeginPaint marks the area as painted; without it Windows would keep sending WM_PAINT.
      const HDC dc = BeginPaint(window, &paint);
      Draw(dc);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_CLOSE:
      // Returning 0 keeps the default handling from destroying the window while the show is still
      // drawing.
      EndShow();  // the window goes with the show, in LeaveGraphicsMode
      return 0;
    case WM_DESTROY:
      window_ = nullptr;  // also when a preview's parent takes it along
      EndShow();
      return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace newyear
