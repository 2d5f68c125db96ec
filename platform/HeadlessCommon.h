#pragma once
// What platform/Headless's twins share.
#include "platform/Headless.h"

namespace platform {

// The probe a test put in place; empty when none is.
const DisplayProbe& DisplayProbeInForce();

// Qt's platforms that show nothing.
bool IsInvisiblePlatform(const QByteArray& name);

}  // namespace platform
