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

struct Watch {
  bool every = false;
  std::map<XID, Client> clients;  // by their resource base
  const Client* show = nullptr;   // the one with the most bursts
  unsigned long shownLongest = 0;
};

void Recorded(XPointer closure, XRecordInterceptData* data) {
  auto& watch = *reinterpret_cast<Watch*>(closure);
  if (data->category == XRecordFromClient) {
    Client& client = watch.clients[data->id_base];
    const unsigned long gap = data->server_time - client.last;  // the server's milliseconds, wrapping
    if (client.bursts == 0 || gap >= kBurstMs) {
      if (client.bursts > 0 && gap > client.longest) client.longest = gap;
      ++client.bursts;
      if (watch.show == nullptr || client.bursts > watch.show->bursts) watch.show = &client;
      if (&client == watch.show && client.bursts > 1) {
        if (watch.every) std::printf("gap %lu ms\n", gap);
        if (!watch.every && client.longest != watch.shownLongest) {
          const bool held = static_cast<double>(client.longest) > kTickMs + kBlurMs;
          std::printf("%s %lu ms\n", held ? "held up" : "longest", client.longest);
        }
        watch.shownLongest = client.longest;
        std::fflush(stdout);
      }
    }
    client.last = data->server_time;
  }
  XRecordFreeData(data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--every") != 0)) {
    std::fprintf(stderr, "usage: watch-presents [--every]\n");
    return 2;
  }
  Watch watch;
  watch.every = argc == 2;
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
