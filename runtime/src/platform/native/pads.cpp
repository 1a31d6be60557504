#include "platform/platform.h"

// Natively there is no gamepad driver behind the runtime: no pad is ever
// connected.
namespace runtime::platform {

bool padConnected(int) { return false; }

PadReading readPad(int) { return {}; }

bool padsChanged() { return false; }

}  // namespace runtime::platform
