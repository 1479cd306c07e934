#include "support/PlatformReset.h"

#include "platform/DeviceProfile.h"
#include "platform/NSHTTPCookieStorage.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSURLCache.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

namespace testsupport {

void resetPlatform(Clock clock) {
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.reset();
  loop.setVirtualClock(clock == Clock::Virtual);
  platform::Settings::shared().clear();
  platform::NSHTTPCookieStorage::sharedHTTPCookieStorage().deleteAllCookies();
  platform::NSURLCache::sharedURLCache().removeAllCachedResponses();
  platform::NSNotificationCenter::defaultCenter().reset();
  platform::DeviceProfile::current().reset();
}

}  // namespace testsupport
