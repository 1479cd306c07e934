// The one reset of the process-wide platform state that fixtures start from.
#pragma once

namespace testsupport {

enum class Clock { Virtual, Real };

// The main run loop bound to this thread, emptied and on the given clock; no settings, cookies,
// cached responses or notification observers; the default device profile. The bundle, the home
// directory and the keychain need paths of the fixture's own, so they stay with it.
void resetPlatform(Clock clock);

}  // namespace testsupport
