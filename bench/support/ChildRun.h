// One run of a program for a whole-process measurement: its wall and CPU time, and its own peak
// memory (VmHWM) read from /proc when it stops on its way out, before its memory goes. wait4's
// ru_maxrss would not do: as a new child shares this process's memory until it execs,
// it is never below this process's own size, and it folds in the children the program reaped.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace benchsupport {

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A "Name: N kB" line of /proc/PID/status or smaps_rollup, in KiB; none when absent.
inline std::optional<long> kibField(const std::string& text, const std::string& name) {
  size_t at = text.find("\n" + name + ":");
  if (at == std::string::npos) {
    if (text.rfind(name + ":", 0) != 0) return std::nullopt;
    at = 0;
  } else {
    ++at;
  }
  return std::strtol(text.c_str() + at + name.size() + 1, nullptr, 10);
}

// A process's own peak resident set so far, in MiB; none once it is gone.
inline std::optional<double> peakMiB(pid_t pid) {
  auto hwm = kibField(readText("/proc/" + std::to_string(pid) + "/status"), "VmHWM");
  if (!hwm) return std::nullopt;
  return *hwm / 1024.0;
}

struct ChildRun {
  int status = -1;          // exit status, or 128 + the signal that ended it
  double wall = 0;          // seconds from the start to its end, less the time it was held stopped
  double cpu = 0;           // user + system seconds
  double peakMiB = 0;       // its VmHWM at its exit (or the last read before it)
  bool tracedExit = false;  // peakMiB was read when it stopped at its exit
};

// Starts args with `input` as its standard input (-1: /dev/null) and its output on /dev/null,
// traced from its first instruction on, so that its exit can be caught however soon it comes; -1
// when it cannot be started. The child stops with SIGTRAP after its exec. Only async-signal-safe
// calls between fork and exec.
inline pid_t spawnTraced(const std::vector<std::string>& args, int input = -1) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  int null = open("/dev/null", O_RDWR);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || null < 0) _exit(127);
  for (int fd = 0; fd < 3; ++fd) dup2(fd == 0 && input >= 0 ? input : null, fd);
  execv(argv[0], argv.data());
  _exit(127);
}

// Writes `text` to fd and closes it. A reader that has gone ends the writing (SIGPIPE is held
// back in this thread alone, so the write fails instead).
inline std::jthread feed(int fd, const std::string& text) {
  return std::jthread([fd, &text] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    size_t at = 0;
    while (at < text.size()) {
      ssize_t n = write(fd, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    close(fd);
  });
}

// Runs args with their output thrown away and waits for the end. With `whileRunning`, that is
// called with the child's id about every 10 ms until it exits (and the peak read each time too).
// A non-empty `input` is fed to its standard input as it reads. The clock starts once the child
// exists: copying this process for it is not the child's cost.
inline ChildRun runToExit(const std::vector<std::string>& args,
                          const std::function<void(pid_t)>& whileRunning = {},
                          const std::string& input = {}) {
  using Clock = std::chrono::steady_clock;
  ChildRun run;
  int in[2] = {-1, -1};
  if (!input.empty() && pipe2(in, O_CLOEXEC) != 0) return run;
  pid_t pid = spawnTraced(args, in[0]);
  const auto start = Clock::now();
  if (in[0] >= 0) close(in[0]);
  if (pid < 0) {
    if (in[1] >= 0) close(in[1]);
    return run;
  }
  std::jthread writer = in[1] >= 0 ? feed(in[1], input) : std::jthread();  // joined on return
  bool traced = true;
  bool started = false;
  Clock::duration held{};
  std::optional<double> atExit;
  struct rusage usage {};
  int status = 0;
  for (;;) {
    pid_t done = wait4(pid, &status, whileRunning ? WNOHANG : 0, &usage);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) break;
    if (done == pid && WIFSTOPPED(status)) {
      const auto stopped = Clock::now();
      int signal = 0;
      if (status >> 16 == PTRACE_EVENT_EXIT) {
        atExit = peakMiB(pid);
      } else if (!started && WSTOPSIG(status) == SIGTRAP) {
        started = true;  // its exec: from here on, stopped on its way out
        traced = ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT) == 0;
      } else if (status >> 16 == 0) {
        signal = WSTOPSIG(status);  // a signal on its way to it: handed on
      }
      held += Clock::now() - stopped;
      ptrace(PTRACE_CONT, pid, nullptr, signal);
      continue;
    }
    if (done == pid) break;
    if (!started) {  // still this process's copy: its size is not the child's
      std::this_thread::yield();
      continue;
    }
    if (auto now = peakMiB(pid); now && *now > run.peakMiB) run.peakMiB = *now;
    whileRunning(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  run.wall = std::chrono::duration<double>(Clock::now() - start - held).count();
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  if (atExit && *atExit > run.peakMiB) run.peakMiB = *atExit;
  run.tracedExit = traced && atExit.has_value();
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace benchsupport
