#include "platform/platform.h"

// The page does not read the browser's gamepads yet: no pad is connected.
namespace runtime::platform {

int padCount() { return 0; }

PadReading readPad(int) { return {}; }

bool padsChanged() { return false; }

}  // namespace runtime::platform
