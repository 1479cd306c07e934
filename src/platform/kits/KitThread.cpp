// A serial worker queue is the thread: the process's end stops it with every other queue.
#include "platform/kits/KitThread.h"

#include "platform/Dispatch.h"

namespace platform {

namespace {
thread_local bool onKitThread = false;
}

void runOnKitThread(const std::function<void()>& task) {
  if (onKitThread) {
    task();
    return;
  }
  static SerialQueue kits("kits");
  kits.async([&task] {
    onKitThread = true;
    task();
    onKitThread = false;
  });
  kits.drain();
}

}  // namespace platform
