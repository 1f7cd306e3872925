// A test-only input tool for KWin on Wayland: pointer moves and clicks and key presses through
// KWin's fake-input interface, which KWin gives only to a program whose desktop file names it.
// SPDX-License-Identifier: GPL-3.0-or-later
//   kv-fake-input move X Y | click | key CODE ...   (CODE: a Linux input key code)
#include "fake-input-client-protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <wayland-client.h>

enum { ButtonLeft = 0x110, Released = 0, Pressed = 1 };

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void announced(void*, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {announced, removed};

} // namespace

int main(int argc, char* argv[]) {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "kv-fake-input: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (fakeInput == nullptr) {
        std::fprintf(stderr, "kv-fake-input: the compositor offers no fake input (version 4) to "
                             "this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "kv-fake-input", "whole-program tests");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "move") == 0 && i + 2 < argc) {
            org_kde_kwin_fake_input_pointer_motion_absolute(
                fakeInput, wl_fixed_from_int(std::atoi(argv[i + 1])),
                wl_fixed_from_int(std::atoi(argv[i + 2])));
            i += 2;
        } else if (std::strcmp(argv[i], "click") == 0) {
            org_kde_kwin_fake_input_button(fakeInput, ButtonLeft, Pressed);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_button(fakeInput, ButtonLeft, Released);
        } else if (std::strcmp(argv[i], "key") == 0 && i + 1 < argc) {
            const auto code = static_cast<uint32_t>(std::atoi(argv[++i]));
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, Pressed);
            wl_display_roundtrip(display);
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, Released);
        } else {
            std::fprintf(stderr, "kv-fake-input: cannot read \"%s\"\n", argv[i]);
            return 2;
        }
        wl_display_roundtrip(display);
        // Each step reaches the windows before the next: the compositor delivers in order, and
        // a client handles a press before its release only once it has seen both.
        usleep(50 * 1000);
    }
    wl_display_disconnect(display);
    return 0;
}
