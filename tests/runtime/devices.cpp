// Our runtime's devices where no window system runs it: a display with its
// size and flags but no full screen, one at a time, a joystick driver that
// starts once and finds no pad, a pad's state at rest, and an event queue
// that hands out timer ticks and other events in the order of their stamps,
// each with its type.
//   runtime-devices
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <allegro5/allegro.h>

#include "events.h"

namespace {

int passed = 0, failed = 0;

void check(const char* what, bool ok) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what);
    ++(ok ? passed : failed);
}

bool atRest(const ALLEGRO_JOYSTICK_STATE& state) {
    ALLEGRO_JOYSTICK_STATE rest;
    std::memset(&rest, 0, sizeof rest);
    return std::memcmp(&state, &rest, sizeof state) == 0;
}

void joystickChecks() {
    check("before the joystick driver starts there is no event source",
          al_get_joystick_event_source() == nullptr && !al_reconfigure_joysticks());
    check("the joystick driver starts", al_install_joystick());
    ALLEGRO_EVENT_SOURCE* events = al_get_joystick_event_source();
    check("it has an event source", events != nullptr);
    check("started again, it keeps that source", al_install_joystick() && al_get_joystick_event_source() == events);
    check("no pad is connected", al_get_num_joysticks() == 0);
    check("reconfiguring finds no change", !al_reconfigure_joysticks());
    check("there is no first pad", al_get_joystick(0) == nullptr && al_get_joystick(-1) == nullptr);
    ALLEGRO_JOYSTICK_STATE state;
    std::memset(&state, 0x5a, sizeof state);
    al_get_joystick_state(nullptr, &state);
    check("a missing pad reads at rest", atRest(state));
    check("a missing pad has no sticks, axes or buttons",
          al_get_joystick_num_sticks(nullptr) == 0 && al_get_joystick_num_axes(nullptr, 0) == 0 &&
              al_get_joystick_num_buttons(nullptr) == 0 && al_get_joystick_stick_flags(nullptr, 0) == 0);
}

ALLEGRO_DISPLAY* displayChecks() {
    al_set_new_display_flags(ALLEGRO_WINDOWED | ALLEGRO_RESIZABLE);
    ALLEGRO_DISPLAY* display = al_create_display(1024, 600);
    check("a display is made", display != nullptr);
    if (!display) return nullptr;
    check("it is 1024 x 600", al_get_display_width(display) == 1024 && al_get_display_height(display) == 600);
    check("its back buffer is as large",
          al_get_bitmap_width(al_get_backbuffer(display)) == 1024 &&
              al_get_bitmap_height(al_get_backbuffer(display)) == 600);
    check("with no window system there is no full screen",
          !al_set_display_flag(display, ALLEGRO_FULLSCREEN_WINDOW, true));
    check("a flag that cannot change after creation is refused",
          !al_set_display_flag(display, ALLEGRO_RESIZABLE, false));
    check("a resize is acknowledged and the size stays",
          al_acknowledge_resize(display) && al_get_display_width(display) == 1024);
    check("it has an event source", al_get_display_event_source(display) != nullptr);
    check("its back buffer is the target", al_get_target_bitmap() == al_get_backbuffer(display));
    check("a second display is refused while the first lives", al_create_display(64, 64) == nullptr);
    ALLEGRO_BITMAP* scratch = al_create_bitmap(8, 8);
    al_set_target_bitmap(scratch);
    al_destroy_bitmap(scratch);
    check("a target destroyed leaves no target", al_get_target_bitmap() == nullptr);
    al_set_target_bitmap(al_get_backbuffer(display));
    return display;
}

// Ticks of a 10 ms timer come out in order, and an event emitted between them
// comes out between them, after the ticks stamped before it; a stopped timer
// is silent until started again. A rest may last longer than asked on a busy
// machine, so the ticks before the emitted event are counted, not assumed.
void queueChecks(ALLEGRO_DISPLAY* display) {
    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    ALLEGRO_TIMER* timer = al_create_timer(0.010);
    ALLEGRO_EVENT_SOURCE* displayEvents = al_get_display_event_source(display);
    al_register_event_source(queue, displayEvents);
    al_register_event_source(queue, al_get_joystick_event_source());
    al_register_event_source(queue, al_get_timer_event_source(timer));
    ALLEGRO_EVENT event;
    check("an idle queue is empty", !al_get_next_event(queue, &event));
    al_start_timer(timer);
    al_rest(0.025);  // two ticks due, or more if the rest ran long
    ALLEGRO_EVENT close{};
    close.display.type = ALLEGRO_EVENT_DISPLAY_CLOSE;
    close.display.source = display;
    runtime::emitEvent(*displayEvents, close);
    // Every event up to the close request and the one after it (a tick,
    // once due).
    std::vector<ALLEGRO_EVENT> events;
    for (int polls = 0; polls < 100000 && events.size() < 1000; ++polls) {
        if (!al_get_next_event(queue, &event)) {
            al_rest(0.001);
            continue;
        }
        events.push_back(event);
        if (events.size() >= 2 && events[events.size() - 2].type == ALLEGRO_EVENT_DISPLAY_CLOSE) break;
    }
    std::size_t closeAt = 0;
    while (closeAt < events.size() && events[closeAt].type != ALLEGRO_EVENT_DISPLAY_CLOSE) ++closeAt;
    bool ticksBefore = closeAt >= 2 && closeAt < events.size();
    for (std::size_t i = 0; ticksBefore && i < closeAt; ++i) {
        ticksBefore = events[i].type == ALLEGRO_EVENT_TIMER && events[i].timer.count == static_cast<int64_t>(i + 1);
    }
    const bool tickAfter = closeAt + 1 < events.size() && events[closeAt + 1].type == ALLEGRO_EVENT_TIMER &&
                           events[closeAt + 1].timer.count == static_cast<int64_t>(closeAt + 1);
    check("two ticks or more, then the close request, then the next tick", ticksBefore && tickAfter);
    bool inOrder = ticksBefore && tickAfter;
    for (std::size_t i = 1; inOrder && i < events.size(); ++i) {
        inOrder = events[i - 1].any.timestamp < events[i].any.timestamp ||
                  (events[i].type == ALLEGRO_EVENT_DISPLAY_CLOSE && events[i - 1].any.timestamp <= events[i].any.timestamp);
    }
    check("stamped in order", inOrder);
    al_rest(0.025);
    al_flush_event_queue(queue);
    check("a flush drops the ticks waiting", !al_get_next_event(queue, &event));

    al_stop_timer(timer);
    al_rest(0.025);
    check("a stopped timer raises no ticks", !al_get_next_event(queue, &event));
    const double restart = al_get_time();
    al_start_timer(timer);
    al_rest(0.015);
    const bool ticked = al_get_next_event(queue, &event);
    check("started again, it ticks a period after the restart",
          ticked && event.type == ALLEGRO_EVENT_TIMER && event.timer.count == 1 &&
              event.any.timestamp > restart && event.any.timestamp <= restart + 0.0125);
}

}  // namespace

int main() {
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) {
        std::printf("FAIL: the runtime does not start\n");
        return 1;
    }
    joystickChecks();
    ALLEGRO_DISPLAY* display = displayChecks();
    if (display) queueChecks(display);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
