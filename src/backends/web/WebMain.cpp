// The page's program: start-up when the module has loaded, then one call of
// WebShow::AnimationFrame per animation callback until a key ends the show.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "backends/web/WebShow.h"
#include "core/show/Program.h"

namespace {

// The canvas (id "screen", 320x200) and the end line (id "ended") are in
// index.html; the 2D context is kept on the module.
EM_JS(void, PageClear, (), {
  var canvas = document.getElementById('screen');
  if (!Module.screenContext) Module.screenContext = canvas.getContext('2d', {alpha: false});
  Module.screenContext.fillStyle = '#000';
  Module.screenContext.fillRect(0, 0, canvas.width, canvas.height);
});

// A view of the pixels in the module's memory, not a copy.
EM_JS(void, PagePresent, (const unsigned char* rgba), {
  var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4);
  Module.screenContext.putImageData(new ImageData(pixels, 320, 200), 0, 0);
});

EM_JS(void, PageShowEnded, (), {
  Module.screenContext.fillStyle = '#000';
  Module.screenContext.fillRect(0, 0, 320, 200);
  document.getElementById('ended').hidden = false;
});

EM_JS(void, PageConsoleLine, (const char* line), { console.error(UTF8ToString(line)); });

class PageScreen final : public newyear::WebScreen {
 public:
  void Clear() override { PageClear(); }
  void Present(const std::uint8_t* rgba) override { PagePresent(rgba); }
  void ShowEnded() override { PageShowEnded(); }
  void ConsoleLine(std::string_view line) override { PageConsoleLine(std::string(line).c_str()); }
};

PageScreen screen;
newyear::WebShow show(screen);

EM_BOOL OnKeyDown(int /*eventType*/, const EmscriptenKeyboardEvent* event, void* /*userData*/) {
  show.KeyDown(event->key);
  return EM_FALSE;  // the browser's own shortcuts keep working
}

EM_BOOL OnAnimationFrame(double /*time*/, void* /*userData*/) {
  if (show.AnimationFrame(emscripten_get_now())) return EM_TRUE;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  return EM_FALSE;
}

}  // namespace

int main() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKeyDown);
  if (!show.Start()) return newyear::kExitHeapOverflow;
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
  return 0;
}
