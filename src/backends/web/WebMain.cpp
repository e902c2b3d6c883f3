// The page's program. page.js owns the page: its events, its controls and
// which of them are key presses for the show. Once the module has loaded it
// calls PageStartShow with the year the address names, and again for "Show
// again" or another year; each show then runs one WebShow::AnimationFrame per
// animation callback until a key press ends it. The year the address names
// (?year=YYYY, ?year=next, the page of a year, or the coming New Year's) is
// decided here, once, and so is the time at which the number is to be
// written (?at=HH:MM, local time). A video is made from a WebRecording of its own
// (PageRecordStart, PageRecordFrame, PageRecordEnd).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backends/web/WebRecording.h"
#include "backends/web/WebShow.h"
#include "backends/web/WebYear.h"
#include "core/writing/Year.h"
#include "machine/Ticks.h"
#include "text/Moment.h"

namespace {

// clang-format off
// The canvas (id "screen", 320x200) is in index.html; the 2D context is kept
// on the module.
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
  Module.showEnded();
});

EM_JS(void, PageConsoleLine, (const char* line), { console.error(UTF8ToString(line)); });

// What the page may call (the functions below), the year the address names,
// the number of frames in a show cycle (a video's length) and the length of
// a tick in seconds (a video's frame rate) as a fraction.
EM_JS(void, PageModuleReady, (int year, int cycleFrames, int tickNumerator, int tickDenominator), {
  Module.moduleReady({
    year: year,
    cycleFrames: cycleFrames,
    tickNumerator: tickNumerator,
    tickDenominator: tickDenominator,
    startShow: _PageStartShow,
    keyPress: _PageKeyPress,
    recordStart: _PageRecordStart,
    recordFrame: function() {
      var rgba = _PageRecordFrame();
      return rgba ? new Uint8Array(HEAPU8.buffer, rgba, 320 * 200 * 4) : null;
    },
    recordEnd: _PageRecordEnd,
  });
});

// The page address's year into `buffer` as UTF-8: its year parameter
// (?year=YYYY), else the year of the page (data-year on a year's own page).
// Returns its length in bytes, or -1 when the address names none.
EM_JS(int, PageYearParameter, (char* buffer, int size), {
  var year = new URLSearchParams(window.location.search).get('year');
  if (year === null) year = document.documentElement.getAttribute('data-year');
  if (year === null) return -1;
  stringToUTF8(year, buffer, size);
  return lengthBytesUTF8(year);
});

// The visitor's local date, as year * 10000 + month * 100 + day.
EM_JS(int, PageLocalDate, (), {
  var now = new Date();
  return now.getFullYear() * 10000 + (now.getMonth() + 1) * 100 + now.getDate();
});

// The page address's time parameter (?at=HH:MM) into `buffer`, as the year's.
EM_JS(int, PageAtParameter, (char* buffer, int size), {
  var at = new URLSearchParams(window.location.search).get('at');
  if (at === null) return -1;
  stringToUTF8(at, buffer, size);
  return lengthBytesUTF8(at);
});

// performance.now() at the next moment the local clock shows hours:minutes:seconds.
EM_JS(double, PageNextLocalTime, (int hours, int minutes, int seconds), {
  var now = new Date();
  var at = new Date(now.getFullYear(), now.getMonth(), now.getDate(), hours, minutes, seconds, 0);
  if (at.getTime() < now.getTime()) at.setDate(at.getDate() + 1);
  return performance.now() + (at.getTime() - now.getTime());
});

// A page address whose year or time (`what`: "year" or "at") is not one: the
// page says so in its language in place of the show.
EM_JS(void, PageRefuse, (const char* what), { Module.refused(UTF8ToString(what)); });
// clang-format on

class PageScreen final : public newyear::WebScreen {
 public:
  void Clear() override { PageClear(); }
  void Present(const std::uint8_t* rgba) override { PagePresent(rgba); }
  void ShowEnded() override { PageShowEnded(); }
  void ConsoleLine(std::string_view line) override { PageConsoleLine(std::string(line).c_str()); }
};

PageScreen screen;
std::unique_ptr<newyear::WebShow> show;
std::unique_ptr<newyear::WebRecording> recording;
// Each show's callback loop carries the number of its show; a loop whose show
// has been replaced (another year chosen while it ran) stops.
std::uintptr_t showNumber = 0;

EM_BOOL OnAnimationFrame(double /*time*/, void* userData) {
  if (reinterpret_cast<std::uintptr_t>(userData) != showNumber) return EM_FALSE;
  return show->AnimationFrame(emscripten_get_now()) ? EM_TRUE : EM_FALSE;
}

// The year the page's address names, nothing when it names no year.
std::optional<std::int32_t> AddressYear() {
  const int date = PageLocalDate();
  const newyear::CalendarDate today{date / 10000, date / 100 % 100, date % 100};
  std::array<char, 16> buffer{};
  const int length = PageYearParameter(buffer.data(), static_cast<int>(buffer.size()));
  if (length < 0) return newyear::PageYear(std::nullopt, today);
  // A longer parameter is cut in the buffer; it is no year either way.
  if (length >= static_cast<int>(buffer.size())) return std::nullopt;
  return newyear::PageYear(std::string_view(buffer.data(), static_cast<std::size_t>(length)), today);
}

bool ShowableYear(int year) { return year >= newyear::kFirstYear && year <= newyear::kLastYear; }

// ?at=HH:MM or HH:MM:SS, a time of day as the programs' --at reads it;
// nothing without the parameter, and a moment with a date (the page has no
// date of its own) or no time at all is refused.
struct PageAtTime {
  std::optional<newyear::MomentText> moment;
};
std::optional<PageAtTime> PageAt() {
  std::array<char, 16> buffer{};
  const int length = PageAtParameter(buffer.data(), static_cast<int>(buffer.size()));
  if (length < 0) return std::nullopt;
  // A longer parameter is cut in the buffer; it is no time either way.
  if (length >= static_cast<int>(buffer.size())) return PageAtTime{};
  const std::optional<newyear::MomentText> moment =
      newyear::ParseMoment(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
  if (!moment || moment->dated) return PageAtTime{};
  return PageAtTime{moment};
}

std::optional<newyear::DateTime> numberAt;

}  // namespace

extern "C" {

// Start-up of a show of `year`, as when the program is run: a fresh scene
// and platform every time, so a show started again has the same frames from
// frame 1; a show still running is dropped. Returns 1 when the show runs; 0
// for a year the show cannot write, or when start-up failed (the run-time
// error line is on the console).
EMSCRIPTEN_KEEPALIVE int PageStartShow(int year) {
  if (!ShowableYear(year)) return 0;
  ++showNumber;
  show.reset();
  show = std::make_unique<newyear::WebShow>(screen);
  if (numberAt) show->NumberAt(PageNextLocalTime(numberAt->hour, numberAt->minute, numberAt->second));
  if (!show->Start(year)) return 0;
  emscripten_request_animation_frame_loop(OnAnimationFrame, reinterpret_cast<void*>(showNumber));
  return 1;
}

// A video's frames: one show cycle of `year` on a scene of its own. Returns 1
// when its frames can be had.
EMSCRIPTEN_KEEPALIVE int PageRecordStart(int year) {
  recording.reset();
  if (!ShowableYear(year)) return 0;
  recording = std::make_unique<newyear::WebRecording>(year);
  if (!recording->Started()) {
    recording.reset();
    return 0;
  }
  return 1;
}

// The recording's next frame (320x200 RGBA, valid until the next call), or
// null after its last.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageRecordFrame() { return recording ? recording->NextFrame() : nullptr; }

EMSCRIPTEN_KEEPALIVE void PageRecordEnd() { recording.reset(); }

// A key press for the show: it ends the show after the current frame.
EMSCRIPTEN_KEEPALIVE void PageKeyPress() {
  if (show) show->KeyPress();
}

}  // extern "C"

int main() {
  // A refused address starts no show, but the page's year control still may (year 0).
  const std::optional<std::int32_t> named = AddressYear();
  const char* refused = !named ? "year" : nullptr;
  if (const std::optional<PageAtTime> at = PageAt(); at && !refused) {
    if (at->moment) {
      numberAt = at->moment->at;
    } else {
      refused = "at";
    }
  }
  if (refused) {
    PageRefuse(refused);
    numberAt.reset();
  }
  PageModuleReady(refused ? 0 : *named, static_cast<int>(newyear::kShowCycleLastFrame),
                  static_cast<int>(newyear::kTickSecondsNumerator), static_cast<int>(newyear::kTickSecondsDenominator));
  return refused ? 2 : 0;
}
