// preview-parent: stands in for the screensaver settings' preview. Opens a
// window titled "preview-parent" with a client area of 640x480 (the settings'
// own is 152x112, where no frame can be read back pixel for pixel), prints its handle (decimal) to the
// file named by its one argument, and runs until closed (xdotool's windowclose
// or a key); exits 0.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || message == WM_KEYDOWN) {
    PostQuitMessage(0);
    if (message == WM_KEYDOWN) DestroyWindow(window);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (__argc != 2) return 2;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"preview-parent";
  RegisterClassW(&windowClass);
  RECT frame{0, 0, 640, 480};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  const HWND window =
      CreateWindowW(L"preview-parent", L"preview-parent", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  FILE* out = _wfopen(__wargv[1], L"wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  std::fclose(out);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
