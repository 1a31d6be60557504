#include "online/side_keys.h"

#include <array>

#include <allegro5/keycodes.h>

#include "core/control_keys.h"

namespace online {
namespace {

struct SideCodes {
    ControlKeys movement;
    int computerSwitch;
    int away;
};

constexpr std::array<SideCodes, 2> kSideCodes = {{
    {kLeftPlayerKeys, ALLEGRO_KEY_9, kLeftAwayCode},
    {kRightPlayerKeys, ALLEGRO_KEY_0, kRightAwayCode},
}};

static_assert(kLeftAwayCode >= ALLEGRO_KEY_MAX && kRightAwayCode >= ALLEGRO_KEY_MAX,
              "the away codes are no key's");

}  // namespace

void appendHeldCodes(Side side, std::uint8_t input, std::vector<int>& codes) {
    const SideCodes& keys = kSideCodes[static_cast<int>(side)];
    const std::array<std::pair<std::uint8_t, int>, 5> bits = {{
        {input::kRunLeft, keys.movement.left},
        {input::kRunRight, keys.movement.right},
        {input::kJump, keys.movement.jump},
        {input::kComputerSwitch, keys.computerSwitch},
        {input::kAway, keys.away},
    }};
    for (const auto& [bit, code] : bits) {
        if (input & bit) codes.push_back(code);
    }
}

}  // namespace online
