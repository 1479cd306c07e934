// Test helpers: temp dirs that clean up after themselves and a small fork/exec runner.
#include "support/TestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    auto p = fs::temp_directory_path() / ("gameshell-test-" + std::to_string(rd()));
    std::error_code ec;
    // create_directory returns false for a directory that already exists, so a taken name leads to
    // another try and the object only ever owns, and later deletes, a directory it made itself.
    if (fs::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create temp dir");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form ignores files that can't be removed instead of throwing from a destructor.
  fs::remove_all(path_, ec);
}

void writeFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as an empty string, which processRunning() relies on for a
// process that is gone.
std::string readFile(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool processRunning(int pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself contain ')' or spaces, so the last ')'
  // is the one to look for; the state letter is two places after it. In "42 (a) b) S 1" that gives
  // S. Z is a process that has exited but was not yet waited for, and counts as not running.
  auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

int HostRun::count(const std::string& text) const {
  int n = 0;
  // A trace adds one at most, however often the text occurs in it.
  for (const auto& t : traces) n += t.find(text) != std::string::npos;
  return n;
}

bool HostRun::printed(const std::string& line) const {
  for (const auto& o : output)
    if (o == line) return true;
  return false;
}

std::vector<std::string> HostRun::after(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& o : output)
    if (o.rfind(prefix, 0) == 0) out.push_back(o.substr(prefix.size()));
  return out;
}

HostRun readHostRun(ProcessResult result) {
  HostRun r;
  r.result = std::move(result);
  // Reads from r.result because the parameter was moved from just above.
  std::istringstream lines(r.result.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("trace: ", 0) == 0)
      r.traces.push_back(line.substr(7));
    else
      r.output.push_back(line);
  }
  return r;
}

std::string gameshellBinary() {
  return GS_BINARY;
}
fs::path sourceDir() {
  return GS_SOURCE_DIR;
}

namespace {
// This process's environment with `changes` applied: "NAME=VALUE" sets NAME, "NAME" unsets it.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& change : changes) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(
        env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.size() > name.size()) env.push_back(change);
  }
  return env;
}
}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options) {
  const std::string& input = options.stdinText;
  // A process that stops reading must not take the test down with it.
  if (!input.empty()) signal(SIGPIPE, SIG_IGN);
  // Everything the child needs is made before the fork: another thread may hold the allocator's
  // lock at that moment, so the child only duplicates and executes.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = childEnvironment(options.env);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  int in[2], out[2], err[2];
  if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  size_t at = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  } else {
    fcntl(in[1], F_SETFL, O_NONBLOCK);
  }
  ProcessResult r;
  bool signalled = options.terminateOnOutput.empty(), outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {out[0], POLLIN, 0};
    if (errOpen) fds[n++] = {err[0], POLLIN, 0};
    if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
    if (poll(fds, static_cast<nfds_t>(n), -1) < 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == in[1]) {
        ssize_t w = write(in[1], input.data() + at, input.size() - at);
        if (w > 0) at += static_cast<size_t>(w), r.stdinTaken += static_cast<size_t>(w);
        if (at == input.size() && options.repeatStdin) at = 0;
        if ((w < 0 && errno != EAGAIN) || at == input.size()) {
          close(in[1]);
          in[1] = -1;
        }
        continue;
      }
      char buf[4096];
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      bool isOut = fds[i].fd == out[0];
      if (got <= 0) {
        (isOut ? outOpen : errOpen) = false;
      } else {
        (isOut ? r.out : r.err).append(buf, static_cast<size_t>(got));
      }
    }
    if (!signalled && r.out.find(options.terminateOnOutput) != std::string::npos) {
      signalled = true;
      kill(pid, options.signal);
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdinText) {
  RunOptions options;
  options.stdinText = stdinText;
  return runProcess(program, args, options);
}

ProcessResult runGameshell(const std::vector<std::string>& args, const std::string& stdinText) {
  return runProcess(gameshellBinary(), args, stdinText);
}

ProcessResult runGameshell(const std::vector<std::string>& args, const RunOptions& options) {
  return runProcess(gameshellBinary(), args, options);
}

HostProcess::HostProcess(const std::vector<std::string>& args, const Options& options) {
  // Everything the child needs is made before the fork: it only duplicates and executes.
  std::string bin = gameshellBinary();
  std::vector<char*> argv = {bin.data()};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::string output = options.output.string();
  int fds[2] = {-1, -1};
  if (options.feed && pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(options.feed ? fds[0] : null, 0);
    dup2(output.empty() ? null : open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    if (options.discardErrors) dup2(null, 2);
    if (options.feed) {
      close(fds[0]);
      close(fds[1]);
    }
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  if (options.feed) {
    close(fds[0]);
    feed_ = fds[1];
  }
}

HostProcess::~HostProcess() {
  if (feed_ >= 0) close(feed_);
  if (pid_ > 0 && !waited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool HostProcess::send(const std::string& text) {
  return feed_ >= 0 && write(feed_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int HostProcess::waitExit(double seconds) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      waited_ = true;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  waited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string hostMessages(const std::string& err) {
  std::string out;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    // The end includes the newline, so kept lines stay separate; a last line without one is kept
    // as it is.
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 11, "gameshell: ") == 0) out.append(err, start, end - start);
    start = end;
  }
  return out;
}

}  // namespace testsupport
