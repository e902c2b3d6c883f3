// watch-presents [--every]: watches the display for pictures put into its
// windows (PutImage, and MIT-SHM's ShmPutImage, the requests by which a
// program shows a frame it drew) and measures, for the program that puts
// the most (the show), the time between one frame's and the next by the X
// server's own clock, so that the watcher's own delays on a busy machine do
// not count. What the server paints itself (a window's background when it
// is exposed) and what other programs draw, a window manager's frame among
// them, do not break a gap up. Prints "watching" once it watches, then each
// time the show's longest gap grows, "longest N ms", or "held up N ms" when
// it is more than a tick (beyond the 2 ms by which the server's millisecond
// clock and its own work blur a gap); with --every, "gap N ms" for every gap
// of the show's. Flushed at once; ends with the display.
//
// A show held up for longer than a tick finds its clock a tick further on,
// as on a slow PC, and goes on from there: its frames are rightly no longer
// newyear-render's. A frame put in several requests comes within a
// millisecond or two; a gap counts from the last request of one burst to the
// first of the next.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr unsigned long kBurstMs = 3;  // requests closer than this belong to one frame
constexpr double kTickMs = 65536 * 1000.0 / 1193182;
constexpr double kBlurMs = 2;

struct Client {
  Time last = 0;  // the last request of its latest burst
  long bursts = 0;
  unsigned long longest = 0;
};

class Watch {
 public:
  explicit Watch(bool every) : every_(every) {}

  // A picture request of the client with resource base id, at the server's time.
  void Note(XID id, Time at) {
    Client& client = clients_[id];
    const unsigned long gap = at - client.last;  // the server's milliseconds, wrapping
    client.last = at;
    if (client.bursts > 0 && gap < kBurstMs) return;  // the same frame
    if (client.bursts > 0 && gap > client.longest) client.longest = gap;
    ++client.bursts;
    if (show_ == nullptr || client.bursts > show_->bursts) show_ = &client;
    if (&client == show_ && client.bursts > 1) Report(client, gap);
  }

 private:
  void Report(const Client& client, unsigned long gap) {
    if (every_) {
      std::printf("gap %lu ms\n", gap);
    } else if (client.longest != shownLongest_) {
      const bool held = static_cast<double>(client.longest) > kTickMs + kBlurMs;
      std::printf("%s %lu ms\n", held ? "held up" : "longest", client.longest);
    }
    shownLongest_ = client.longest;
    std::fflush(stdout);
  }

  bool every_;
  std::map<XID, Client> clients_;  // by their resource base
  const Client* show_ = nullptr;   // the one with the most bursts
  unsigned long shownLongest_ = 0;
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
