#pragma once

// The core of the game's own runtime: the calls of the library the game was
// written against, as far as the game and its tools use them,
// drawing in software into RGBA memory frames.
#include <cstddef>
#include <cstdint>

#include <allegro5/keycodes.h>

// The version the game asks for at start-up; any value is accepted.
#define ALLEGRO_VERSION_INT 0x05020800

struct ALLEGRO_COLOR {
    float r, g, b, a;
};

struct ALLEGRO_BITMAP;
struct ALLEGRO_DISPLAY;
struct ALLEGRO_TIMER;
struct ALLEGRO_EVENT_QUEUE;
struct ALLEGRO_EVENT_SOURCE;
struct ALLEGRO_FILE;

// System
bool al_install_system(int version, int (*atexit_ptr)(void (*)(void)));
double al_get_time();
void al_rest(double seconds);

// Colours
ALLEGRO_COLOR al_map_rgb(unsigned char r, unsigned char g, unsigned char b);
ALLEGRO_COLOR al_map_rgba(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
ALLEGRO_COLOR al_map_rgb_f(float r, float g, float b);
ALLEGRO_COLOR al_map_rgba_f(float r, float g, float b, float a);
void al_unmap_rgb(ALLEGRO_COLOR colour, unsigned char* r, unsigned char* g, unsigned char* b);
void al_unmap_rgba(ALLEGRO_COLOR colour, unsigned char* r, unsigned char* g, unsigned char* b,
                   unsigned char* a);
void al_unmap_rgb_f(ALLEGRO_COLOR colour, float* r, float* g, float* b);

// Bitmaps. Every bitmap is a memory bitmap of 8-bit R, G, B, A.
enum {
    ALLEGRO_MEMORY_BITMAP = 0x0001,
    ALLEGRO_NO_PREMULTIPLIED_ALPHA = 0x0200,
};

enum ALLEGRO_PIXEL_FORMAT {
    ALLEGRO_PIXEL_FORMAT_ANY = 0,
    ALLEGRO_PIXEL_FORMAT_ABGR_8888 = 17,     // a 32-bit word, R in its low byte
    ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE = 25,  // bytes R, G, B, A in memory
};

enum {
    ALLEGRO_LOCK_READWRITE = 0,
    ALLEGRO_LOCK_READONLY = 1,
};

struct ALLEGRO_LOCKED_REGION {
    void* data;
    int format;
    int pitch;
    int pixel_size;
};

void al_set_new_bitmap_flags(int flags);
int al_get_new_bitmap_flags();
ALLEGRO_BITMAP* al_create_bitmap(int width, int height);
ALLEGRO_BITMAP* al_clone_bitmap(ALLEGRO_BITMAP* bitmap);
void al_destroy_bitmap(ALLEGRO_BITMAP* bitmap);
int al_get_bitmap_width(ALLEGRO_BITMAP* bitmap);
int al_get_bitmap_height(ALLEGRO_BITMAP* bitmap);
ALLEGRO_LOCKED_REGION* al_lock_bitmap(ALLEGRO_BITMAP* bitmap, int format, int flags);
void al_unlock_bitmap(ALLEGRO_BITMAP* bitmap);
ALLEGRO_COLOR al_get_pixel(ALLEGRO_BITMAP* bitmap, int x, int y);
void al_put_pixel(int x, int y, ALLEGRO_COLOR colour);

void al_set_target_bitmap(ALLEGRO_BITMAP* bitmap);
ALLEGRO_BITMAP* al_get_target_bitmap();
void al_clear_to_color(ALLEGRO_COLOR colour);

// Blending: the result is src * source factor OP dst * destination factor.
enum ALLEGRO_BLEND_OPERATIONS {
    ALLEGRO_ADD = 0,
};

enum ALLEGRO_BLEND_MODE {
    ALLEGRO_ZERO = 0,
    ALLEGRO_ONE = 1,
    ALLEGRO_ALPHA = 2,
    ALLEGRO_INVERSE_ALPHA = 3,
};

void al_set_blender(int op, int source, int destination);
void al_get_blender(int* op, int* source, int* destination);
void al_set_separate_blender(int op, int source, int destination, int alpha_op, int alpha_source,
                             int alpha_destination);
void al_get_separate_blender(int* op, int* source, int* destination, int* alpha_op,
                             int* alpha_source, int* alpha_destination);

void al_draw_bitmap(ALLEGRO_BITMAP* bitmap, float dx, float dy, int flags);
void al_draw_tinted_bitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR tint, float dx, float dy, int flags);
void al_draw_tinted_rotated_bitmap(ALLEGRO_BITMAP* bitmap, ALLEGRO_COLOR tint, float cx, float cy,
                                   float dx, float dy, float angle, int flags);
// The region sw x sh at (sx, sy) stretched over dw x dh at (dx, dy); the
// game draws no mirrored region, so sizes are positive.
void al_draw_scaled_bitmap(ALLEGRO_BITMAP* bitmap, float sx, float sy, float sw, float sh, float dx,
                           float dy, float dw, float dh, int flags);

// Images (through the image add-on's loaders and savers).
ALLEGRO_BITMAP* al_load_bitmap_flags(const char* filename, int flags);
ALLEGRO_BITMAP* al_load_bitmap_flags_f(ALLEGRO_FILE* file, const char* ident, int flags);
bool al_save_bitmap(const char* filename, ALLEGRO_BITMAP* bitmap);
bool al_fclose(ALLEGRO_FILE* file);

// Displays: a window whose back buffer is a memory frame, shown at each flip.
enum {
    ALLEGRO_WINDOWED = 1 << 0,
    ALLEGRO_RESIZABLE = 1 << 4,
    ALLEGRO_FULLSCREEN_WINDOW = 1 << 9,
};
enum {
    ALLEGRO_VSYNC = 26,
};
enum {
    ALLEGRO_SUGGEST = 2,
};
void al_set_new_display_option(int option, int value, int importance);
void al_set_new_display_flags(int flags);
ALLEGRO_DISPLAY* al_create_display(int width, int height);
void al_set_window_title(ALLEGRO_DISPLAY* display, const char* title);
int al_get_display_width(ALLEGRO_DISPLAY* display);
int al_get_display_height(ALLEGRO_DISPLAY* display);
// Only ALLEGRO_FULLSCREEN_WINDOW changes after creation; false where the
// platform cannot switch it.
bool al_set_display_flag(ALLEGRO_DISPLAY* display, int flag, bool onoff);
bool al_acknowledge_resize(ALLEGRO_DISPLAY* display);
ALLEGRO_EVENT_SOURCE* al_get_display_event_source(ALLEGRO_DISPLAY* display);
ALLEGRO_BITMAP* al_get_backbuffer(ALLEGRO_DISPLAY* display);
void al_flip_display();

// Joysticks (gamepads): each stick has up to three axes from -1 to 1, each
// button reads 0 when up and 32767 when down.
struct ALLEGRO_JOYSTICK;

enum {
    ALLEGRO_JOYFLAG_DIGITAL = 1,
    ALLEGRO_JOYFLAG_ANALOGUE = 2,
};

struct ALLEGRO_JOYSTICK_STATE {
    struct {
        float axis[3];
    } stick[16];
    int button[32];
};

bool al_install_joystick();
ALLEGRO_EVENT_SOURCE* al_get_joystick_event_source();
bool al_reconfigure_joysticks();
int al_get_num_joysticks();
ALLEGRO_JOYSTICK* al_get_joystick(int number);
void al_get_joystick_state(ALLEGRO_JOYSTICK* joystick, ALLEGRO_JOYSTICK_STATE* state);
int al_get_joystick_num_sticks(ALLEGRO_JOYSTICK* joystick);
int al_get_joystick_num_axes(ALLEGRO_JOYSTICK* joystick, int stick);
int al_get_joystick_num_buttons(ALLEGRO_JOYSTICK* joystick);
int al_get_joystick_stick_flags(ALLEGRO_JOYSTICK* joystick, int stick);

// Timers and events
enum {
    ALLEGRO_EVENT_JOYSTICK_CONFIGURATION = 4,
    ALLEGRO_EVENT_TIMER = 30,
    ALLEGRO_EVENT_DISPLAY_RESIZE = 41,
    ALLEGRO_EVENT_DISPLAY_CLOSE = 42,
};

struct ALLEGRO_ANY_EVENT {
    unsigned int type;
    ALLEGRO_EVENT_SOURCE* source;
    double timestamp;
};

struct ALLEGRO_TIMER_EVENT {
    unsigned int type;
    ALLEGRO_EVENT_SOURCE* source;
    double timestamp;
    int64_t count;
    double error;
};

struct ALLEGRO_DISPLAY_EVENT {
    unsigned int type;
    ALLEGRO_DISPLAY* source;
    double timestamp;
    int x, y;
    int width, height;
};

struct ALLEGRO_JOYSTICK_EVENT {
    unsigned int type;
    ALLEGRO_EVENT_SOURCE* source;
    double timestamp;
    ALLEGRO_JOYSTICK* id;
};

union ALLEGRO_EVENT {
    unsigned int type;
    ALLEGRO_ANY_EVENT any;
    ALLEGRO_TIMER_EVENT timer;
    ALLEGRO_DISPLAY_EVENT display;
    ALLEGRO_JOYSTICK_EVENT joystick;
};

ALLEGRO_TIMER* al_create_timer(double speed_secs);
void al_start_timer(ALLEGRO_TIMER* timer);
void al_stop_timer(ALLEGRO_TIMER* timer);
ALLEGRO_EVENT_SOURCE* al_get_timer_event_source(ALLEGRO_TIMER* timer);
ALLEGRO_EVENT_QUEUE* al_create_event_queue();
void al_register_event_source(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT_SOURCE* source);
bool al_get_next_event(ALLEGRO_EVENT_QUEUE* queue, ALLEGRO_EVENT* event);
void al_flush_event_queue(ALLEGRO_EVENT_QUEUE* queue);

// Keyboard
struct ALLEGRO_KEYBOARD_STATE {
    ALLEGRO_DISPLAY* display;
    unsigned int down[(ALLEGRO_KEY_MAX + 31) / 32];
};

bool al_install_keyboard();
void al_get_keyboard_state(ALLEGRO_KEYBOARD_STATE* state);
bool al_key_down(const ALLEGRO_KEYBOARD_STATE* state, int keycode);
