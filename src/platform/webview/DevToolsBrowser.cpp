// The browser is a child in its own process group with a parent-death signal, so that neither a
// crash of the host nor a signal leaves it running; its renderers end when it does. The reading
// thread owns the pipe's read end and watches the process (a pidfd): when the browser dies, it
// ends the rest of the group, reaps the browser and keeps how it ended. Writes are serialised by a
// mutex. No browser object is ever destroyed (the reading thread, and pages of an ended browser,
// may still look at it at exit); shutdownBrowser() ends the process and the thread.
#include "platform/webview/DevToolsBrowser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Json.h"
#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

namespace platform {

namespace {

constexpr size_t kMaxMessageBytes = 64u << 20;  // a screenshot of a large frame fits

class PipeBrowser : public DevToolsBrowser {
 public:
  ~PipeBrowser() override = default;

  bool start(std::string* error);
  void stop();

  std::optional<Value> call(const std::string& method, Value params, const std::string& session,
                            double timeoutSeconds) override;
  void send(const std::string& method, Value params, const std::string& session,
            ReplyHandler reply) override;
  void setEventHandler(const std::string& session, EventHandler handler) override {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_[session] = std::move(handler);
  }
  void removeEventHandler(const std::string& session) override {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase(session);
  }
  bool alive() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_;
  }
  std::string endReason() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_ ? std::string() : endReason_;
  }
  double startupSeconds() const override { return startup_; }
  int processId() const override { return pid_; }

 private:
  int write(const std::string& method, Value params, const std::string& session,
            ReplyHandler reply);
  void readLoop();
  void dispatch(const std::string& text);
  void markDead();
  void noteExit();
  void killAndReap();
  void setEndReason(const std::string& reason);
  bool makeProfile(std::string* error);
  void removeProfile();

  mutable std::mutex mutex_;
  std::mutex writeMutex_;
  std::map<int, ReplyHandler> pending_;
  std::map<std::string, EventHandler> handlers_;
  int nextId_ = 1;
  bool alive_ = false;
  std::string endReason_;
  pid_t pid_ = -1;
  std::mutex processMutex_;  // reaping: the reading thread (a death) or stop()
  bool reaped_ = false;
  int pidfd_ = -1;  // readable once the browser's process has ended
  int toBrowser_ = -1;
  int fromBrowser_ = -1;
  int wake_[2] = {-1, -1};  // stop() ends the reading thread's wait through it
  std::thread reader_;
  std::filesystem::path profile_;
  int profileLock_ = -1;  // flock held for as long as this process uses profile_
  double startup_ = 0;
};

std::mutex gStartMutex;
PipeBrowser* gBrowser = nullptr;  // the current one, in startedBrowsers()
std::shared_ptr<DevToolsBrowser> gShared;
bool gCannotStart = false;  // the program is missing or does not answer: not tried again
bool gShutDown = false;
std::string gError;

// Every browser of the run, kept on purpose: see the file comment.
std::vector<std::unique_ptr<PipeBrowser>>& startedBrowsers() {
  static auto& all = *new std::vector<std::unique_ptr<PipeBrowser>>();
  return all;
}

std::string describeExit(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return "exited with status " + std::to_string(info.si_status);
  const char* name = strsignal(info.si_status);
  return "killed by signal " + std::to_string(info.si_status) +
         (name ? std::string(" (") + name + ")" : "");
}

std::vector<std::string> browserArguments(const std::filesystem::path& profile) {
  std::vector<std::string> args = {
      Settings::shared().get("webview.chromiumPath"),
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile.string(),
      "--disable-gpu",
      "--disable-dev-shm-usage",  // containers give /dev/shm too little room
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-default-apps",
      "--disable-extensions",
      "--disable-sync",
      "--mute-audio",
      "--hide-scrollbars",
      "--dns-prefetch-disable",
      // No windows besides the web views' pages (window.open gives null, as in a web view).
      "--block-new-web-contents",
      // Every frame in the page's own process, so the page's interception sees all its requests.
      "--disable-site-isolation-trials",
      "--disable-features=IsolateOrigins,site-per-process,BackForwardCache,Translate,"
      "MediaRouter,OptimizationHints,InterestFeedContentSuggestions",
      "about:blank",
  };
  if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");  // it cannot start as root
  return args;
}

// The program's path, looked up on PATH here: the child of a threaded process must not allocate.
std::optional<std::string> findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos)
    return access(name.c_str(), X_OK) == 0 ? std::optional<std::string>(name) : std::nullopt;
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

constexpr const char* kProfilePrefix = "gameshell-browser-";
constexpr const char* kProfileLock = ".gameshell-lock";

std::filesystem::path temporaryFolder() {
  std::error_code ec;
  auto dir = std::filesystem::temp_directory_path(ec);
  return ec ? std::filesystem::path("/tmp") : dir;
}

// Everything but the lock file first, the lock file last, so that whatever a failure leaves is
// still known as a profile of ours. Retried: the browser's helpers may be finishing a write.
void removeProfileFolder(const std::filesystem::path& dir, int attempts) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (it->path().filename() == kProfileLock) continue;
      std::error_code removeError;
      std::filesystem::remove_all(it->path(), removeError);
    }
    std::filesystem::remove(dir / kProfileLock, ec);
    if (std::filesystem::remove(dir, ec) || !std::filesystem::exists(dir, ec)) return;
  }
}

// A host that was killed (or crashed) left its browser's profile behind. The host held a lock on
// a file inside, which the kernel dropped when it died, and wrote its browser's process group
// there: once the lock is free and that group is gone, nothing uses the folder. Folders without
// that file are not ours to judge (or still being made) and stay.
void removeAbandonedProfiles(const std::filesystem::path& tmp) {
  std::error_code ec;
  std::filesystem::directory_iterator it(tmp, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto& dir = it->path();
    if (dir.filename().string().rfind(kProfilePrefix, 0) != 0) continue;
    int fd = open((dir / kProfileLock).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    bool abandoned =
        fstat(fd, &st) == 0 && st.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) {
      char text[32] = {};
      ssize_t n = pread(fd, text, sizeof text - 1, 0);
      int group = n > 0 ? atoi(text) : 0;
      if (group <= 1 || !processGroupRunning(group)) removeProfileFolder(dir, 3);
    }
    close(fd);
  }
}

std::string cannotRun(const std::string& program, const std::string& why) {
  return "webview.engine=chromium: cannot run the browser \"" + program + "\" (" + why +
         "); install chromium-headless-shell, set webview.chromiumPath, or set "
         "webview.engine=headless";
}

}  // namespace

bool processGroupRunning(int group) {
  std::error_code ec;
  std::filesystem::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    int fd = open((it->path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) continue;
    buffer[n] = 0;
    const char* after = strrchr(buffer, ')');  // the command name may hold anything
    char state = 0;
    int parent = 0, pgrp = 0;
    if (after && sscanf(after + 1, " %c %d %d", &state, &parent, &pgrp) == 3 && pgrp == group &&
        state != 'Z')
      return true;
  }
  return false;
}

bool PipeBrowser::start(std::string* error) {
  std::vector<std::string> args = browserArguments({});
  auto program = findProgram(args[0]);
  if (!program) {
    if (error) *error = cannotRun(args[0], "not found");
    return false;
  }
  if (!makeProfile(error)) return false;
  int commands[2];
  int replies[2];
  int failed[2];  // closed on exec; carries errno when exec fails
  if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(replies, O_CLOEXEC) != 0 ||
      pipe2(failed, O_CLOEXEC) != 0) {
    if (error) *error = std::string("cannot make the browser's pipes: ") + strerror(errno);
    removeProfile();
    return false;
  }
  args = browserArguments(profile_);
  if (geteuid() == 0)
    NSLog("webview: running as root, so the browser runs without its sandbox (--no-sandbox)");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Blocks nothing in the child: signals the host waits for with sigwait stay theirs.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t parent = getpid();
  double spawned = steadySeconds();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    int in = dup(commands[0]);  // above 4, so that the moves below cannot clash
    int out = dup(replies[1]);
    if (in < 0 || out < 0 || dup2(in, 3) < 0 || dup2(out, 4) < 0) _exit(127);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);  // the browser's own chatter would drown the host's log
    }
    execv(program->c_str(), argv.data());
    int e = errno;
    ssize_t ignored = ::write(failed[1], &e, sizeof e);
    (void)ignored;
    _exit(127);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  close(commands[0]);
  close(replies[1]);
  close(failed[1]);
  if (pid < 0) {
    close(commands[1]);
    close(replies[0]);
    close(failed[0]);
    if (error) *error = std::string("cannot start the browser: ") + strerror(errno);
    removeProfile();
    return false;
  }
  int execErrno = 0;
  ssize_t n;
  do {
    n = read(failed[0], &execErrno, sizeof execErrno);
  } while (n < 0 && errno == EINTR);
  close(failed[0]);
  pid_ = pid;
  // Without one, the pipe's end is the sign of a death.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  std::string group = std::to_string(pid);  // the group's leader: see removeAbandonedProfiles
  // Should it fail, a later host still removes the folder, only without waiting for the group.
  ssize_t written = pwrite(profileLock_, group.data(), group.size(), 0);
  (void)written;
  toBrowser_ = commands[1];
  fromBrowser_ = replies[0];
  if (n == static_cast<ssize_t>(sizeof execErrno)) {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(toBrowser_);
    close(fromBrowser_);
    removeProfile();
    if (error) *error = cannotRun(args[0], strerror(execErrno));
    return false;
  }
  if (pipe2(wake_, O_CLOEXEC) != 0) {
    if (error) *error = std::string("cannot make the browser's pipes: ") + strerror(errno);
    stop();
    return false;
  }
  alive_ = true;
  reader_ = std::thread([this] { readLoop(); });
  // The first reply tells the browser is up.
  if (!call("Browser.getVersion", Value(Value::Dictionary{}), {}, 30)) {
    if (error) {
      *error = "webview.engine=chromium: the browser \"" + args[0] +
               "\" started but does not answer on its DevTools pipe";
    }
    stop();
    return false;
  }
  startup_ = steadySeconds() - spawned;
  // A page is never saved to a file.
  send("Browser.setDownloadBehavior", Value(Value::Dictionary{{"behavior", Value("deny")}}), {},
       {});
  return true;
}

bool PipeBrowser::makeProfile(std::string* error) {
  auto tmp = temporaryFolder();
  removeAbandonedProfiles(tmp);
  std::string tmpl = (tmp / (std::string(kProfilePrefix) + "XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) {
    if (error) *error = std::string("cannot make the browser's profile folder: ") + strerror(errno);
    return false;
  }
  profile_ = tmpl;
  // Held until this process ends, however it ends: the next host knows the folder is abandoned.
  // Locked before it takes its name, so that no other host can find it unlocked.
  auto unnamed = profile_ / (std::string(kProfileLock) + ".new");
  profileLock_ = open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (profileLock_ < 0 || flock(profileLock_, LOCK_EX | LOCK_NB) != 0 ||
      rename(unnamed.c_str(), (profile_ / kProfileLock).c_str()) != 0) {
    if (error) *error = std::string("cannot lock the browser's profile folder: ") + strerror(errno);
    removeProfile();
    return false;
  }
  return true;
}

void PipeBrowser::removeProfile() {
  if (!profile_.empty()) {
    removeProfileFolder(profile_, 25);
    profile_.clear();
  }
  if (profileLock_ >= 0) close(profileLock_);
  profileLock_ = -1;
}

void PipeBrowser::stop() {
  {
    std::lock_guard<std::mutex> lock(processMutex_);
    if (pid_ > 0 && !reaped_) {
      setEndReason("it was shut down");
      killAndReap();
    }
  }
  {
    std::lock_guard<std::mutex> lock(writeMutex_);
    if (toBrowser_ >= 0) close(toBrowser_);
    toBrowser_ = -1;
  }
  if (reader_.joinable()) {
    char byte = 0;
    ssize_t ignored = ::write(wake_[1], &byte, 1);
    (void)ignored;
    reader_.join();
  }
  if (fromBrowser_ >= 0) close(fromBrowser_);
  fromBrowser_ = -1;
  if (pidfd_ >= 0) close(pidfd_);
  pidfd_ = -1;
  markDead();
  removeProfile();
}

void PipeBrowser::setEndReason(const std::string& reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (endReason_.empty()) endReason_ = reason;
}

// The browser's process has ended, or closed its pipe: the rest of its group goes too, and how it
// ended is kept. Looked at before it is reaped, so that the group's id cannot have been reused.
void PipeBrowser::noteExit() {
  std::lock_guard<std::mutex> lock(processMutex_);
  if (pid_ <= 0 || reaped_) return;
  siginfo_t info{};
  bool exited = false;
  // The pipe may close just before the process ends.
  for (int i = 0; i < 100 && !exited; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    info.si_pid = 0;
    exited = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == pid_;
  }
  setEndReason(exited ? describeExit(info) : "it closed its pipe");
  killAndReap();
}

// With processMutex_ held. Nothing of the browser's is kept (its profile is a temporary folder),
// so it need not close cleanly: the whole group goes at once and the host's exit is not held up.
void PipeBrowser::killAndReap() {
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

// Sessions hear of the end before the replies they await fail, so that a page takes a missing
// reply for the browser's end, not for a refusal.
void PipeBrowser::markDead() {
  std::map<int, ReplyHandler> pending;
  std::vector<EventHandler> told;
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (alive_) {
      for (const auto& [session, handler] : handlers_) told.push_back(handler);
    }
    alive_ = false;
    if (endReason_.empty()) endReason_ = "it ended";
    reason = endReason_;
    pending.swap(pending_);
  }
  Value params(Value::Dictionary{{"reason", Value(reason)}});
  for (const auto& handler : told) handler(kEndedEvent, params);
  for (auto& [id, reply] : pending)
    if (reply) reply(std::nullopt);
}

int PipeBrowser::write(const std::string& method, Value params, const std::string& session,
                       ReplyHandler reply) {
  int id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alive_) {
      id = 0;
    } else {
      id = nextId_++;
      pending_[id] = std::move(reply);
    }
  }
  if (id == 0) {
    if (reply) reply(std::nullopt);
    return 0;
  }
  Value::Dictionary message;
  message["id"] = Value(static_cast<int64_t>(id));
  message["method"] = Value(method);
  message["params"] = std::move(params);
  if (!session.empty()) message["sessionId"] = Value(session);
  std::string text = writeJson(Value(std::move(message)));
  // Its ending NUL is written apart: appended, it could copy a message of many megabytes.
  const std::string_view pieces[] = {text, std::string_view("\0", 1)};
  std::lock_guard<std::mutex> lock(writeMutex_);
  // A browser that has gone must not take the host with it: SIGPIPE is held back and dropped.
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  bool broken = false;
  for (std::string_view piece : pieces) {
    size_t done = 0;
    while (!broken && toBrowser_ >= 0 && done < piece.size()) {
      ssize_t n = ::write(toBrowser_, piece.data() + done, piece.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        broken = true;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  if (broken) {
    timespec now{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return id;
}

void PipeBrowser::send(const std::string& method, Value params, const std::string& session,
                       ReplyHandler reply) {
  write(method, std::move(params), session, std::move(reply));
}

std::optional<Value> PipeBrowser::call(const std::string& method, Value params,
                                       const std::string& session, double timeoutSeconds) {
  struct Wait {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::optional<Value> result;
  };
  auto w = std::make_shared<Wait>();
  int id = write(method, std::move(params), session, [w](std::optional<Value> result) {
    std::lock_guard<std::mutex> lock(w->mutex);
    w->result = std::move(result);
    w->done = true;
    w->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(w->mutex);
  if (!w->cv.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                      [&] { return w->done; })) {
    lock.unlock();
    std::lock_guard<std::mutex> l(mutex_);
    pending_.erase(id);  // a late reply finds nobody
    return std::nullopt;
  }
  return w->result;
}

void PipeBrowser::readLoop() {
  std::string buffer;
  char chunk[65536];
  bool ended = false;
  for (;;) {
    // Woken by stop() too, and by the browser's death: a renderer that outlived the browser may
    // still hold the pipe open.
    pollfd fds[3] = {{fromBrowser_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {pidfd_, POLLIN, 0}};
    if (poll(fds, pidfd_ >= 0 ? 3 : 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    if (pidfd_ >= 0 && fds[2].revents) {
      ended = true;
      break;
    }
    ssize_t n = read(fromBrowser_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = buffer.find('\0', start)) != std::string::npos; start = end + 1)
      dispatch(buffer.substr(start, end - start));
    buffer.erase(0, start);
    if (buffer.size() > kMaxMessageBytes) break;  // not the protocol we speak
  }
  if (ended) noteExit();
  markDead();
}

void PipeBrowser::dispatch(const std::string& text) {
  auto message = parseJson(text);
  if (!message || !message->isDictionary()) return;
  const Value* id = message->find("id");
  if (id && id->isNumber()) {
    ReplyHandler reply;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = pending_.find(static_cast<int>(id->asInteger()));
      if (it == pending_.end()) return;
      reply = std::move(it->second);
      pending_.erase(it);
    }
    if (!reply) return;
    const Value* result = message->find("result");
    if (result && !message->find("error"))
      reply(*result);
    else
      reply(std::nullopt);
    return;
  }
  const Value* method = message->find("method");
  if (!method || !method->isString()) return;
  const Value* session = message->find("sessionId");
  std::string sessionId = session && session->isString() ? *session->string() : std::string();
  EventHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = handlers_.find(sessionId);
    if (it == handlers_.end()) return;
    handler = it->second;
  }
  const Value* params = message->find("params");
  handler(*method->string(), params ? *params : Value(Value::Dictionary{}));
}

std::shared_ptr<DevToolsBrowser> DevToolsBrowser::shared(std::string* error) {
  std::lock_guard<std::mutex> lock(gStartMutex);
  if (gShared && !gShared->alive()) {
    NSLog("webview: the browser ended (%s); the next page starts another",
          gShared->endReason().c_str());
    gBrowser->stop();  // its reading thread and profile folder
    gBrowser = nullptr;
    gShared.reset();
  }
  if (!gShared && !gShutDown && !gCannotStart) {
    auto browser = std::make_unique<PipeBrowser>();
    bool started = browser->start(&gError);
    startedBrowsers().push_back(std::move(browser));
    if (started) {
      gBrowser = startedBrowsers().back().get();
      gShared = std::shared_ptr<DevToolsBrowser>(gBrowser, [](DevToolsBrowser*) {});
      // Before the run loop and the other statics go, whoever ends the process.
      static bool registered = false;
      if (!registered) std::atexit([] { shutdownBrowser(); });
      registered = true;
    } else {
      gCannotStart = true;
      NSLog("%s", gError.c_str());
    }
  }
  if (!gShared && error) *error = gError;
  return gShared;
}

void shutdownBrowser() {
  std::lock_guard<std::mutex> lock(gStartMutex);
  gShutDown = true;  // none starts after this
  gError = "webview.engine=chromium: the browser has been shut down";
  gShared.reset();
  if (gBrowser) gBrowser->stop();
}

}  // namespace platform
