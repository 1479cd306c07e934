// Helpers shared by the test suites: temporary directories, files, and running the host program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh directory under the system temp dir, removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// Whether process `pid` is there and not a zombie that nobody has reaped yet.
bool processRunning(int pid);

struct ProcessResult {
  int exitCode = -1;  // 128 + signal when killed by a signal
  std::string out;
  std::string err;
  size_t stdinTaken = 0;  // bytes of standard input the process read
};

// How a run feeds the process and when it ends it.
struct RunOptions {
  std::string stdinText;
  bool repeatStdin = false;       // feed stdinText over and over until the process stops reading
  std::string terminateOnOutput;  // `signal` once standard output contains this (empty: never)
  int signal = 15;                // SIGTERM
  std::vector<std::string> env = {};  // in the child: "NAME=VALUE" sets NAME, "NAME" unsets it
};

// Runs the gameshell binary with the given arguments; stdin text is fed when given.
ProcessResult runGameshell(const std::vector<std::string>& args, const std::string& stdinText = "");
ProcessResult runGameshell(const std::vector<std::string>& args, const RunOptions& options);
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdinText = "");
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const RunOptions& options);

// A gameshell run read back: its "trace: KIND DETAIL" lines apart from the rest of its output.
struct HostRun {
  ProcessResult result;
  std::vector<std::string> traces;  // "KIND DETAIL"
  std::vector<std::string> output;  // the other lines on standard output
  bool traced(const std::string& text) const { return count(text) > 0; }
  // How many trace lines contain `text`.
  int count(const std::string& text) const;
  // Whether `line` is one of the output lines.
  bool printed(const std::string& line) const;
  // The output lines that start with `prefix`, without it.
  std::vector<std::string> after(const std::string& prefix) const;
};
HostRun readHostRun(ProcessResult result);

// A gameshell run that the test talks to while it runs. When the object goes, a run still going
// is killed and reaped.
class HostProcess {
 public:
  struct Options {
    bool feed = false;             // standard input on a pipe the test writes (else /dev/null)
    std::filesystem::path output;  // standard output into this file (empty: thrown away)
    bool discardErrors = false;    // standard error thrown away (else the test's own)
  };
  HostProcess(const std::vector<std::string>& args, const Options& options);
  ~HostProcess();
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  int pid() const { return pid_; }
  // Writes `text` whole to the feed.
  bool send(const std::string& text);
  // The exit status (128 + N for signal N), or -1 when it still runs after `seconds`; it is then
  // killed.
  int waitExit(double seconds);

 private:
  int pid_ = -1;
  int feed_ = -1;
  bool waited_ = false;
};

// The host's own messages on standard error (the lines beginning "gameshell: "), without the
// console lines the services log as they start.
std::string hostMessages(const std::string& err);

// Path of the built gameshell binary and of the source tree.
std::string gameshellBinary();
std::filesystem::path sourceDir();

}  // namespace testsupport
