// One browser process for the whole run (Debian's chromium-headless-shell), driven over the
// DevTools protocol on a pipe (--remote-debugging-pipe: the browser reads commands on its fd 3
// and writes replies and events on its fd 4, each message one JSON text ended by a NUL; no port is
// opened). Started by the first caller of shared(); it dies with this process, also on a crash
// (parent-death signal) and ends at shutdownBrowser(). A browser that ended by itself (killed,
// crashed) tells every session so (kEndedEvent), and the next caller of shared() starts another.
//
// Settings: "webview.chromiumPath" (default "chromium-headless-shell", looked up on PATH).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Value.h"

namespace platform {

class DevToolsBrowser {
 public:
  // Runs on the reading thread: keep it short (post work elsewhere).
  using EventHandler = std::function<void(const std::string& method, const Value& params)>;
  using ReplyHandler = std::function<void(std::optional<Value> result)>;
  // The event every session's handler gets once the browser has ended, before the replies still
  // awaited fail; its params hold "reason" (as endReason()).
  static constexpr const char* kEndedEvent = "gameshell.browserEnded";

  // The running browser, started on first use; empty when it cannot start (then `error` says
  // why, naming the setting). Call on the main thread.
  static std::shared_ptr<DevToolsBrowser> shared(std::string* error = nullptr);

  virtual ~DevToolsBrowser() = default;

  // Sends a command (to a page's session when `session` is not empty) and waits at most
  // `timeoutSeconds` for its result; empty on an error reply, a time-out or a dead browser.
  // Any thread; events that arrive meanwhile go to their handlers as usual.
  virtual std::optional<Value> call(const std::string& method, Value params,
                                    const std::string& session = {},
                                    double timeoutSeconds = 10) = 0;
  // Sends a command without waiting; `reply` (optional) runs on the reading thread.
  virtual void send(const std::string& method, Value params, const std::string& session = {},
                    ReplyHandler reply = {}) = 0;
  // Events of one session ("" for the browser's own); one handler per session.
  virtual void setEventHandler(const std::string& session, EventHandler handler) = 0;
  virtual void removeEventHandler(const std::string& session) = 0;
  virtual bool alive() const = 0;
  // How the browser ended ("killed by signal 9 (Killed)", "exited with status 1"); empty while
  // it runs.
  virtual std::string endReason() const = 0;
  // Seconds from spawning the browser to its first reply.
  virtual double startupSeconds() const = 0;
  // The browser's process (the leader of its process group).
  virtual int processId() const = 0;
};

// Ends the browser, if one was started, within about a second. The host calls it on its way out.
void shutdownBrowser();

// Whether any process of process group `group` is still there (zombies apart: nobody may reap
// them). The browser's helpers are in its group.
bool processGroupRunning(int group);

}  // namespace platform
