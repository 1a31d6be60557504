#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "state.h"
#include "vectors.h"

// In a web page the screen is the page's canvas, and the keys held are those
// the page reports. The page's script provides Module.showFrame, which puts
// R, G, B, A bytes on its canvas.
namespace runtime::platform {
namespace {

const size_t kBytesPerPixel = 4;
const size_t kAlphaByte = 3;  // of R, G, B, A in memory
const uint8_t kOpaque = 255;

EM_JS(void, putFrameOnPage, (const uint8_t* pixels, int width, int height), {
    Module.showFrame(pixels, width, height);
});

EM_JS(void, setPageTitle, (const char* title), { document.title = UTF8ToString(title); });

}  // namespace

bool openScreen(int, int) { return true; }

void setScreenTitle(const char* title) { setPageTitle(title); }

// A window ignores a frame's alpha, but a page's canvas would let the page show
// through where the frame is translucent: the page gets an opaque copy, each
// row with its alpha bytes made opaque, sixteen bytes at a time.
void showFrame(const uint8_t* pixels, int width, int height, int pitch) {
    std::vector<uint8_t>& opaqueFrame = state().platform.opaqueFrame;
    const size_t rowBytes = static_cast<size_t>(width) * kBytesPerPixel;
    opaqueFrame.resize(rowBytes * static_cast<size_t>(height));
    const vectors::Bytes opaque = vectors::alphaLanes();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels + static_cast<size_t>(y) * pitch;
        uint8_t* to = opaqueFrame.data() + y * rowBytes;
        size_t i = 0;
        for (; i + vectors::kBytes <= rowBytes; i += vectors::kBytes) {
            vectors::store(to + i, vectors::load(from + i) | opaque);
        }
        for (; i < rowBytes; i += kBytesPerPixel) {
            std::memcpy(to + i, from + i, kBytesPerPixel);
            to[i + kAlphaByte] = kOpaque;
        }
    }
    putFrameOnPage(opaqueFrame.data(), width, height);
}

void readKeys(bool (&down)[ALLEGRO_KEY_MAX]) {
    const auto& held = state().platform.keysHeld;
    std::memcpy(down, held, sizeof held);
}

// The page scales the court itself, with its own full-screen button.
bool setFullScreen(bool) { return false; }

}  // namespace runtime::platform

// What the page reports. Codes outside the keyboard's range are ignored,
// whatever the page sends.
extern "C" {

EMSCRIPTEN_KEEPALIVE void browser_set_key(int keyCode, int down) {
    if (keyCode > 0 && keyCode < ALLEGRO_KEY_MAX) runtime::state().platform.keysHeld[keyCode] = down != 0;
}

EMSCRIPTEN_KEEPALIVE void browser_release_keys() {
    auto& held = runtime::state().platform.keysHeld;
    std::memset(held, 0, sizeof held);
}

}  // extern "C"
