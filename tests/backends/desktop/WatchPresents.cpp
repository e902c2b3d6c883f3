// watch-presents [--every]: watches the display for pictures put into its
// windows (PutImage, and MIT-SHM's ShmPutImage, the requests by which a
// program shows a frame it drew), times them by the X server's own clock (so
// that the watcher's own delays on a busy machine do not count), and tells
// when the program that puts the most (the show) was held up so long that
// its clock skipped a tick. Prints "watching" once it watches, then "held up
// N ms" each time the show's frames have fallen further behind the ticks, N
// the whole lag so far; with --every, a line for each of the show's frames.
// Flushed at once; ends with the display.
//
// The show starts one frame a tick, and a frame that ran late is followed at
// once by the next; only a hold-up past a whole tick makes a frame start a
// tick later than its number says, and from then on every frame does: the
// clock skipped, as on a slow PC, and the show's frames need no longer be
// newyear-render's. So with frame k put at time t_k, t_k - k * tick
// has a floor that stays put while every tick is kept and rises by a tick
// with each one skipped. A single late frame, a window manager or a program
// that draws as well, or the server itself busy with a large screenshot
// (which delays what it receives meanwhile) lift one or two frames, not the
// floor: the lowest of the last few frames is what counts. A picture that
// comes more than half a tick before the floor allows the next frame is the
// last frame put again (a repaint after a resize), not a frame: counted, it
// would hide a tick lost, as when a window manager holds the show up as it
// leaves fullscreen and the show then paints its frame at the new size. A
// frame put in several requests comes within a millisecond or two.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr unsigned long kBurstMs = 3;  // requests closer than this belong to one frame
constexpr double kTickMs = 65536 * 1000.0 / 1193182;
constexpr std::size_t kRecent = 4;  // frames that must all be late to count

struct Client {
  Time first = 0;  // the first request, the time line's origin
  Time last = 0;   // the last request of its latest burst
  long frames = 0;
  double floor = 0;                      // the lowest lag of any frame
  std::array<double, kRecent> recent{};  // the lags of the latest frames
  double reported = 0;                   // the lag last reported as held up
};

class Watch {
 public:
  explicit Watch(bool every) : every_(every) {}

  // A picture request of the client with resource base id, at the server's time.
  void Note(XID id, Time at) {
    Client& client = clients_[id];
    if (client.frames > 0 && at - client.last < kBurstMs) {  // the same frame (the server's milliseconds, wrapping)
      client.last = at;
      return;
    }
    if (client.frames == 0) client.first = at;
    client.last = at;
    const double lag = static_cast<double>(at - client.first) - static_cast<double>(client.frames) * kTickMs;
    if (lag < client.floor - kTickMs / 2) return;  // too early for the next frame: the last one put again
    client.floor = std::min(client.floor, lag);
    client.recent[static_cast<std::size_t>(client.frames) % kRecent] = lag;
    ++client.frames;
    if (show_ == nullptr || client.frames > show_->frames) show_ = &client;
    if (&client == show_) Report(client, lag);
  }

 private:
  void Report(Client& client, double lag) const {
    if (every_) std::printf("frame %ld at %lu ms, lag %.1f ms\n", client.frames, client.last - client.first, lag);
    if (client.frames >= static_cast<long>(kRecent)) {
      const double behind = *std::min_element(client.recent.begin(), client.recent.end()) - client.floor;
      if (behind - client.reported > kTickMs / 2) {
        std::printf("held up %.0f ms\n", behind);
        client.reported = behind;
      }
    }
    std::fflush(stdout);
  }

  bool every_;
  std::map<XID, Client> clients_;  // by their resource base
  const Client* show_ = nullptr;   // the one with the most frames
};

// NOLINTNEXTLINE(readability-non-const-parameter): the type of Xlib's XRecordInterceptProc
void Recorded(XPointer closure, XRecordInterceptData* data) {
  if (data->category == XRecordFromClient) reinterpret_cast<Watch*>(closure)->Note(data->id_base, data->server_time);
  XRecordFreeData(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--every") != 0)) {
    std::fprintf(stderr, "usage: watch-presents [--every]\n");
    return 2;
  }
  Watch watch(argc == 2);
  // One connection to set the recording up, another that receives it.
  Display* control = XOpenDisplay(nullptr);
  Display* data = XOpenDisplay(nullptr);
  if (control == nullptr || data == nullptr) {
    std::fprintf(stderr, "watch-presents: cannot open the display\n");
    return 1;
  }
  int major = 0;
  int minor = 0;
  if (XRecordQueryVersion(control, &major, &minor) == 0) {
    std::fprintf(stderr, "watch-presents: the X server has no RECORD\n");
    return 1;
  }
  XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
  int rangeCount = 1;
  ranges[0]->core_requests.first = X_PutImage;
  ranges[0]->core_requests.last = X_PutImage;
  int shmOpcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  if (XQueryExtension(control, "MIT-SHM", &shmOpcode, &firstEvent, &firstError) != 0) {
    constexpr unsigned short kShmPutImage = 3;
    ranges[1]->ext_requests.ext_major.first = static_cast<unsigned char>(shmOpcode);
    ranges[1]->ext_requests.ext_major.last = static_cast<unsigned char>(shmOpcode);
    ranges[1]->ext_requests.ext_minor.first = kShmPutImage;
    ranges[1]->ext_requests.ext_minor.last = kShmPutImage;
    rangeCount = 2;
  }
  XRecordClientSpec clients = XRecordAllClients;
  const XRecordContext context = XRecordCreateContext(control, XRecordFromClientTime, &clients, 1, ranges, rangeCount);
  if (context == 0) {
    std::fprintf(stderr, "watch-presents: cannot make a recording context\n");
    return 1;
  }
  XSync(control, False);
  std::printf("watching\n");
  std::fflush(stdout);
  // Returns when the display goes.
  XRecordEnableContext(data, context, Recorded, reinterpret_cast<XPointer>(&watch));
  return 0;
}
