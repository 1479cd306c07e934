#include "support/PlatformReset.h"

#include "platform/DeviceProfile.h"
#include "platform/HTTPCookieStorage.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/URLCache.h"

namespace testsupport {

void resetPlatform(Clock clock) {
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.reset();
  loop.setVirtualClock(clock == Clock::Virtual);
  platform::Settings::shared().clear();
  platform::HTTPCookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
  platform::URLCache::sharedURLCache().removeAllCachedResponses();
  platform::NotificationCenter::defaultCenter().reset();
  platform::DeviceProfile::current().reset();
}

}  // namespace testsupport
