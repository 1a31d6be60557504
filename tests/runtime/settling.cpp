// A picture laid over a bitmap again and again under a translucent grey tint
// (the court, at every tick) leaves what stays still exactly as it was, and
// the runtime passes over such settled spans, or only owes them their alpha
// bytes. Each case below settles a target, then writes into it or changes what
// is laid in one way, lays again and reads the pixels back: they must equal
// those of a twin target that went through the same steps with everything it
// knew forgotten before each laying. A write path that forgot to wake the
// spans it touched leaves a stale region and fails here.
//
// And the mix that does the work sixteen bytes at a time gives, for every
// pair of texel and pixel bytes, the bytes of the float blend done one pixel
// at a time.
//   runtime-settling
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>

#include "bitmap.h"
#include "blend.h"
#include "opaque_mix.h"

namespace {

int passed = 0, failed = 0;

void check(const std::string& what, bool ok) {
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    ++(ok ? passed : failed);
}

const int kWidth = 300, kHeight = 280;
const int kPictureSize = 256;  // large enough to be laid span by span
const float kAlphas[] = {0.2f, 0.2f * 1.03f, 0.2f * 0.98f};

// An opaque picture with smooth and busy parts, from a seed.
ALLEGRO_BITMAP* makePicture(int seed) {
    ALLEGRO_BITMAP* picture = al_create_bitmap(kPictureSize, kPictureSize);
    ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(picture, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, 0);
    for (int y = 0; y < kPictureSize; ++y) {
        auto* row = static_cast<uint8_t*>(region->data) + y * region->pitch;
        for (int x = 0; x < kPictureSize; ++x) {
            const bool busy = x > 128 && y > 128;
            row[x * 4 + 0] = static_cast<uint8_t>(busy ? (x * 37 + y * 11 + seed) : 40 + seed);
            row[x * 4 + 1] = static_cast<uint8_t>(busy ? (x * y + seed) : 200);
            row[x * 4 + 2] = static_cast<uint8_t>(y + seed);
            row[x * 4 + 3] = 255;
        }
    }
    al_unlock_bitmap(picture);
    return picture;
}

// A small sprite, partly clear, partly translucent.
ALLEGRO_BITMAP* makeSprite() {
    ALLEGRO_BITMAP* sprite = al_create_bitmap(24, 20);
    ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(sprite, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, 0);
    for (int y = 0; y < 20; ++y) {
        auto* row = static_cast<uint8_t*>(region->data) + y * region->pitch;
        for (int x = 0; x < 24; ++x) {
            const uint8_t alpha = static_cast<uint8_t>(x < 6 ? 0 : x < 14 ? 128 : 255);
            row[x * 4 + 0] = alpha;
            row[x * 4 + 1] = static_cast<uint8_t>(alpha / 2);
            row[x * 4 + 2] = static_cast<uint8_t>(y * 12);
            row[x * 4 + 3] = alpha;
        }
    }
    al_unlock_bitmap(sprite);
    return sprite;
}

// What both twins share: the picture laid, where, under what grey.
struct Scene {
    ALLEGRO_BITMAP* picture;
    ALLEGRO_BITMAP* sprite;
    float x = 20.0f, y = 12.0f, grey = 1.0f;
};

void translucent() { al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA); }

// One laying of the picture over the target, as the court is laid at a tick.
void lay(ALLEGRO_BITMAP* target, const Scene& scene, float alpha, bool forgetFirst) {
    if (forgetFirst) {
        // A lock for writing is a write: whatever the target knew is dropped.
        al_lock_bitmap(target, ALLEGRO_PIXEL_FORMAT_ANY, 0);
        al_unlock_bitmap(target);
    }
    al_set_target_bitmap(target);
    al_draw_tinted_bitmap(scene.picture, al_map_rgba_f(scene.grey, scene.grey, scene.grey, alpha), scene.x,
                          scene.y, 0);
}

// Layings under the jittering alphas, ending with two under the same one.
void layMany(ALLEGRO_BITMAP* target, const Scene& scene, int count, bool forgetFirst) {
    for (int i = 0; i < count; ++i) lay(target, scene, kAlphas[i % 3], forgetFirst);
    lay(target, scene, kAlphas[0], forgetFirst);
    lay(target, scene, kAlphas[0], forgetFirst);
}

std::vector<uint8_t> pixelsOf(ALLEGRO_BITMAP* bitmap) {
    ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY);
    const int width = al_get_bitmap_width(bitmap), height = al_get_bitmap_height(bitmap);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width * 4,
                    static_cast<uint8_t*>(region->data) + y * region->pitch, static_cast<size_t>(width) * 4);
    }
    al_unlock_bitmap(bitmap);
    return pixels;
}

// How many of the target's spans the last laying passed over as settled.
int settledSpans(ALLEGRO_BITMAP* target) {
    if (!target->settled) return 0;
    runtime::SettledSpans& spans = *target->settled;
    const int perRow = (target->width + runtime::SettledSpans::kSpanPixels - 1) / runtime::SettledSpans::kSpanPixels;
    int count = 0;
    for (int y = 0; y < target->height; ++y) {
        for (int k = 0; k < perRow; ++k) count += spans.unchanged(spans.row(y)[k]) ? 1 : 0;
    }
    return count;
}

bool sameColour(const ALLEGRO_COLOR& a, const ALLEGRO_COLOR& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A change made between layings, to both twins alike.
struct Case {
    const char* name;
    std::function<void(ALLEGRO_BITMAP* target, Scene& scene)> change;
};

const ALLEGRO_COLOR kMagenta = {1.0f, 0.0f, 1.0f, 1.0f};

std::vector<Case> cases() {
    return {
        {"nothing drawn", [](ALLEGRO_BITMAP*, Scene&) {}},
        {"a pixel put", [](ALLEGRO_BITMAP*, Scene&) { al_put_pixel(60, 40, kMagenta); }},
        {"a translucent rectangle filled",
         [](ALLEGRO_BITMAP*, Scene&) {
             translucent();
             al_draw_filled_rectangle(50.5f, 30.0f, 90.0f, 61.0f, al_map_rgba_f(0.5f, 0.0f, 0.2f, 0.5f));
         }},
        {"a sprite blended", [](ALLEGRO_BITMAP*, Scene& s) { translucent(); al_draw_bitmap(s.sprite, 41, 77, 0); }},
        {"a sprite copied",
         [](ALLEGRO_BITMAP*, Scene& s) {
             al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
             al_draw_bitmap(s.sprite, 200, 150, 0);
             translucent();
         }},
        {"a sprite turned",
         [](ALLEGRO_BITMAP*, Scene& s) {
             translucent();
             al_draw_tinted_rotated_bitmap(s.sprite, al_map_rgba_f(1, 1, 1, 1), 12, 10, 100, 100, 0.7f, 0);
         }},
        {"a sprite scaled",
         [](ALLEGRO_BITMAP*, Scene& s) {
             translucent();
             al_draw_scaled_bitmap(s.sprite, 0, 0, 24, 20, 150, 30, 70, 33, 0);
         }},
        {"the whole target cleared", [](ALLEGRO_BITMAP*, Scene&) { al_clear_to_color(al_map_rgb(10, 20, 30)); }},
        {"bytes written through a lock",
         [](ALLEGRO_BITMAP* target, Scene&) {
             ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(target, ALLEGRO_PIXEL_FORMAT_ANY, 0);
             auto* row = static_cast<uint8_t*>(region->data) + 100 * region->pitch;
             for (int x = 30; x < 120; ++x) row[x * 4 + 1] = static_cast<uint8_t>(x);
             al_unlock_bitmap(target);
         }},
        {"a pixel put into the picture",
         [](ALLEGRO_BITMAP* target, Scene& s) {
             al_set_target_bitmap(s.picture);
             al_put_pixel(30, 30, kMagenta);
             al_set_target_bitmap(target);
         }},
        {"the picture painted over",
         [](ALLEGRO_BITMAP* target, Scene& s) {
             al_set_target_bitmap(s.picture);
             translucent();
             al_draw_filled_rectangle(0, 0, 100, 256, al_map_rgba_f(0, 0.3f, 0, 0.3f));
             al_set_target_bitmap(target);
         }},
        {"the picture laid one pixel further", [](ALLEGRO_BITMAP*, Scene& s) { s.x += 1.0f; }},
        {"the picture laid under another grey", [](ALLEGRO_BITMAP*, Scene& s) { s.grey = 0.9f; }},
        {"another alpha blender",
         [](ALLEGRO_BITMAP*, Scene&) {
             al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, ALLEGRO_ADD, ALLEGRO_ONE,
                                     ALLEGRO_INVERSE_ALPHA);
         }},
    };
}

// The twin that forgets and the one that remembers, through the same steps;
// `reload` lays a new picture of other pixels in the old one's place.
void runCase(const Case& c, bool reload) {
    const std::string name = std::string(c.name) + (reload ? ", then the picture loaded anew" : "");
    ALLEGRO_BITMAP* targets[2];
    std::vector<uint8_t> after[2];
    ALLEGRO_COLOR read[2];
    int settled = 0;
    for (int twin = 0; twin < 2; ++twin) {
        const bool forget = twin == 0;
        Scene scene{makePicture(0), makeSprite()};
        ALLEGRO_BITMAP* target = targets[twin] = al_create_bitmap(kWidth, kHeight);
        al_set_target_bitmap(target);
        al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
        al_clear_to_color(al_map_rgb(250, 5, 120));
        translucent();
        layMany(target, scene, 40, forget);
        if (!forget) settled = settledSpans(target);
        al_set_target_bitmap(target);
        c.change(target, scene);
        if (reload) {
            al_destroy_bitmap(scene.picture);
            scene.picture = makePicture(60);
        }
        layMany(target, scene, 4, forget);
        // One pixel read on its own first, then all of them.
        read[twin] = al_get_pixel(target, 70, 50);
        after[twin] = pixelsOf(target);
        al_destroy_bitmap(scene.picture);
        al_destroy_bitmap(scene.sprite);
        translucent();
    }
    if (!reload && std::strcmp(c.name, "nothing drawn") == 0) {
        check("laying the same picture again passes over settled spans (" + std::to_string(settled) + ")",
              settled > 100);
    }
    check(name + ": one pixel reads as laid from scratch", sameColour(read[0], read[1]));
    check(name + ": every pixel is as laid from scratch", after[0] == after[1]);
    ALLEGRO_BITMAP* copy = al_clone_bitmap(targets[1]);
    check(name + ": a copy of the target has the same pixels", pixelsOf(copy) == after[0]);
    al_destroy_bitmap(copy);
    al_destroy_bitmap(targets[0]);
    al_destroy_bitmap(targets[1]);
}

// The float blend of one texel over one pixel, one channel at a time, as the
// blender is defined: source times its factor plus destination times its.
uint8_t floatBlend(int texelByte, int pixelByte, float tintChannel, float alpha) {
    const float s = runtime::kByteToFloat.value[texelByte] * tintChannel;
    const float d = runtime::kByteToFloat.value[pixelByte];
    const float sum = s * alpha + d * (1.0f - alpha);
    return runtime::floatToByte(sum);
}

// Every pair of bytes, s over d, in the three colour channels of opaque
// texels, mixed through the same path the laying takes, against floatBlend.
void mixMatchesFloatBlend(float grey, float alpha) {
    runtime::Blender blender{ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA,
                             ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA};
    const ALLEGRO_COLOR tint = {grey, grey, grey, alpha};
    const runtime::OpaqueMix mix(tint, blender);
    const int pairs = 256 * 256;
    std::vector<uint8_t> texels(pairs * 4), pixels(pairs * 4);
    for (int i = 0; i < pairs; ++i) {
        const int s = i >> 8, d = i & 0xFF;
        // R: s over d; G and B the same pair turned about and shifted, so that
        // the sixteen bytes of four pixels hold unlike pairs.
        const uint8_t t[4] = {uint8_t(s), uint8_t(d), uint8_t(s ^ 0x5A), 255};
        const uint8_t p[4] = {uint8_t(d), uint8_t(s), uint8_t(d + 7), uint8_t(s + d)};
        std::memcpy(&texels[i * 4], t, 4);
        std::memcpy(&pixels[i * 4], p, 4);
    }
    std::vector<uint8_t> mixed = pixels;
    mix.mix(texels.data(), mixed.data(), pairs);
    int wrong = 0;
    for (int i = 0; i < pairs * 4; ++i) {
        const bool isAlpha = i % 4 == 3;
        const int texel = isAlpha ? 255 : texels[i];
        const uint8_t want = floatBlend(texel, pixels[i], isAlpha ? 1.0f : grey, alpha);
        const uint8_t wantAlpha = runtime::floatToByte(alpha * alpha + runtime::kByteToFloat.value[pixels[i]] *
                                                                            (1.0f - alpha));
        if (mixed[i] != (isAlpha ? wantAlpha : want)) ++wrong;
    }
    char what[160];
    std::snprintf(what, sizeof what, "grey %.4f, alpha %.6f: every pair mixes as the float blend (%d bytes differ)",
                  grey, alpha, wrong);
    check(what, wrong == 0);
}

}  // namespace

int main() {
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) {
        std::printf("FAIL: the runtime does not start\n");
        return 1;
    }
    al_init_primitives_addon();
    for (const Case& c : cases()) runCase(c, false);
    runCase(cases()[0], true);
    // Alphas of whole bytes and between them, as a tick's length makes them,
    // under white and under a grey that the arithmetic cannot take.
    for (float alpha : {0.0f, 1.0f / 255.0f, 0.2f, 0.2f * 1.03f, 0.5f, 0.05f, 0.7342f, 1.0f}) {
        mixMatchesFloatBlend(1.0f, alpha);
    }
    mixMatchesFloatBlend(0.9f, 0.2f);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
