#include "online/side_keys.h"

namespace online {

void appendHeldCodes(Side side, std::uint8_t input, std::vector<int>& codes) {
    forEachHeldCode(side, input, [&codes](int code) { codes.push_back(code); });
}

PlayKeys matchKeys(std::uint8_t leftInput, std::uint8_t rightInput) {
    PlayKeys keys;
    const auto hold = [&keys](int code) { keys.hold(code); };
    forEachHeldCode(Side::Left, leftInput, hold);
    forEachHeldCode(Side::Right, rightInput, hold);
    return keys;
}

}  // namespace online
