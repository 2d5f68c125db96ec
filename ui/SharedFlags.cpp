/*
 * Five namespace-scope flags, starting with the values of a new ui::SharedFlags.
 */
#include "ui/SharedFlags.h"

namespace morvik {
bool SizeMode = true;
bool StopRequested = false;
int AutoMode = 0;
bool FirstActivation = true;
bool ShutdownPending = false;
}  // namespace morvik
