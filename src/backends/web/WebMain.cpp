// The page's program: start-up when the module has loaded, then one call of
// WebShow::AnimationFrame per animation callback until a key ends the show.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backends/web/WebShow.h"
#include "core/show/Program.h"
#include "core/writing/Year.h"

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

// The page address's year parameter (?year=YYYY) into `buffer` as UTF-8;
// returns its length in bytes, or -1 when the address has none.
EM_JS(int, PageYearParameter, (char* buffer, int size), {
  var year = new URLSearchParams(window.location.search).get('year');
  if (year === null) return -1;
  stringToUTF8(year, buffer, size);
  return lengthBytesUTF8(year);
});

// A page address whose year is not one: the line in place of the show.
EM_JS(void, PageRefuse, (const char* line), {
  var refused = document.getElementById('refused');
  refused.textContent = UTF8ToString(line);
  refused.hidden = false;
});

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

// The year the page names: 2000 without a parameter, nothing when the
// parameter is not four digits from 1000 to 9999.
std::optional<std::int32_t> PageYear() {
  std::array<char, 16> buffer{};
  const int length = PageYearParameter(buffer.data(), static_cast<int>(buffer.size()));
  if (length < 0) return newyear::kDefinedYear;
  // A longer parameter is cut in the buffer; it is no year either way.
  if (length >= static_cast<int>(buffer.size())) return std::nullopt;
  return newyear::ParseYear(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace

int main() {
  const std::optional<std::int32_t> year = PageYear();
  if (!year) {
    PageRefuse("The year in the page address must be four digits from 1000 to 9999, as in ?year=2027.");
    return 2;
  }
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKeyDown);
  if (!show.Start(*year)) return newyear::kExitHeapOverflow;
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
  return 0;
}
