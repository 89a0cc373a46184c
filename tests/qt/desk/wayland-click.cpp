// wayland-click X Y [X Y ...]: left clicks at the points of the compositor's
// output, one after another, made through a virtual pointer (wlr virtual
// pointer protocol, which sway offers) for the end-to-end test: the headless
// desktop has no input devices. The pointer stays until the program is
// ended, so a menu that a click opened stays open. Each click prints a line.
// The protocol's two interfaces are described here by hand; Debian ships no
// header for them.

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace {

extern const wl_interface kVirtualPointer;

const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kVirtualPointer};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", nullptr},
};
const wl_interface kManager = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},
    {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},
    {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},
    {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kVirtualPointer = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

enum : uint32_t { kMotionAbsolute = 1, kButton = 2, kFrame = 4 };

struct Globals {
  wl_seat* seat = nullptr;
  wl_proxy* manager = nullptr;
  wl_output* output = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  if (std::strcmp(interface, "wl_seat") == 0 && !g->seat)
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, kManager.name) == 0)
    g->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManager, 1));
  if (std::strcmp(interface, "wl_output") == 0 && !g->output)
    g->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* g = static_cast<Globals*>(data);
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    g->width = width;
    g->height = height;
  }
}
void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                const char*, int32_t) {}
void OnDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, int32_t) {}

uint32_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: wayland-click X Y [X Y ...]\n");
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  Globals g;
  const wl_registry_listener registryListener{OnGlobal, OnGlobalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &g);
  wl_display_roundtrip(display);
  if (!g.manager || !g.seat || !g.output) {
    std::fprintf(stderr, "the compositor offers no virtual pointer\n");
    return 1;
  }
  wl_output_listener outputListener{};  // version 1: the later events never come
  outputListener.geometry = OnGeometry;
  outputListener.mode = OnMode;
  outputListener.done = OnDone;
  outputListener.scale = OnScale;
  wl_output_add_listener(g.output, &outputListener, &g);
  wl_display_roundtrip(display);
  if (g.width <= 0 || g.height <= 0) return 1;

  wl_proxy* pointer = wl_proxy_marshal_constructor(g.manager, 0, &kVirtualPointer, g.seat, nullptr);
  wl_display_roundtrip(display);
  // Clients see the seat gain a pointer and bind it before the first motion.
  const timespec settle{0, 400 * 1000 * 1000};
  nanosleep(&settle, nullptr);
  uint32_t lastX = 0;
  uint32_t lastY = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const auto x = static_cast<uint32_t>(std::atoi(argv[i]));
    const auto y = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    // Moves there in steps, as a hand does: menus select an item on motion over it.
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
      const auto at = [&](uint32_t from, uint32_t to) {
        return static_cast<uint32_t>(static_cast<int>(from) +
                                     (static_cast<int>(to) - static_cast<int>(from)) * step / kSteps);
      };
      wl_proxy_marshal(pointer, kMotionAbsolute, Now(), at(lastX, x), at(lastY, y),
                       static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height));
      wl_proxy_marshal(pointer, kFrame);
      wl_display_roundtrip(display);
      const timespec hover{0, 30 * 1000 * 1000};
      nanosleep(&hover, nullptr);
    }
    lastX = x;
    lastY = y;
    for (const auto state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
      wl_proxy_marshal(pointer, kButton, Now(), static_cast<uint32_t>(BTN_LEFT),
                       static_cast<uint32_t>(state));
      wl_proxy_marshal(pointer, kFrame);
      wl_display_roundtrip(display);
    }
    std::printf("clicked %u %u\n", x, y);
    std::fflush(stdout);
    // Time for what the click opened to show (and to be looked at).
    const timespec look{1, 500 * 1000 * 1000};
    nanosleep(&look, nullptr);
  }
  // Removing the pointer would end the grab of a menu the click opened.
  while (wl_display_dispatch(display) != -1) {
  }
  wl_display_disconnect(display);
  return 0;
}
