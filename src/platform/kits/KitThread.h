// The vendor kits report from a thread of their own, as the real kits may. One such thread lives
// for the run: a report runs there while its caller waits, so reports keep the order in which
// they were made and no thread is started per report.
#pragma once

#include <functional>

namespace platform {

// Runs `task` on the kits' thread and returns once it has run (at once when called there). Once
// the worker queues have stopped at the process's end, the task is dropped.
void runOnKitThread(const std::function<void()>& task);

}  // namespace platform
