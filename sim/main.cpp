// gameshell-sim: runs the local platform simulator until SIGINT, SIGTERM or a "quit" line.
// When every site accepts connections it prints one "NAME URL" line per site and then "ready".
// Standard input takes "fault NAME", "clear NAME", "clear" and "quit", one per line.
// --autoplay has the pages play themselves (sign-in, then payment buttons) in a real browser.
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "sim/Simulator.h"

namespace {

// Reads the whole command line, starts the simulator, publishes its addresses and then waits for a
// stop signal while a second thread obeys standard input. The order matters: signals are blocked
// before other threads exist, faults are set before serving begins, and the files are written
// after start, when the ports are known, but before "ready" is printed. "quit" is turned into a
// signal, so there is one way to stop. Exit status 2 means a bad argument or fault name, 1 a
// failed start or file write, and 0 a normal end.
const char* kUsage =
    "usage: gameshell-sim [--https CERT KEY] [--fault NAME]... [--record FILE]\n"
    "                     [--port-file FILE] [--settings-file FILE] [--set-file FILE]\n"
    "                     [--quick-login-key KEY] [--marker-host HOST] [--login-host HOST]\n"
    "                     [--slow-ms N] [--autoplay STEP[,STEP...]] [--list-faults]\n"
    "--autoplay: steps the pages take by themselves, in order, each by the next page that can:\n"
    "  signin (the login page signs in once its bridge replies came), alipay, xqtweixin,\n"
    "  callbackgame (a recharge page clicks that button once shown)\n";

// Writes a ".tmp" file beside the target and renames it over the target, so a program polling for
// the file sees no half-written text.
bool writeAtomically(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    // One test covers opening, writing and flushing, since a stream that failed earlier stays
    // failed. The block then closes the file before the rename.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return !ec;
}

// Keeps the order of settings() and writes every value as a JSON string, numbers included.
std::string settingsJson(const sim::Simulator& simulator) {
  rapidjson::StringBuffer buf;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> w(buf);
  w.StartObject();
  for (auto& [k, v] : simulator.settings()) {
    w.Key(k.c_str());
    w.String(v.c_str());
  }
  w.EndObject();
  return std::string(buf.GetString()) + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  sim::Options options;
  std::vector<std::string> faults;
  std::filesystem::path portFile, settingsFile, setFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Only checks that n values follow; it does not advance i. It must run before argv[++i] is
    // read: for "--https CERT" alone, i is 1 and argc is 3, so 1 + 2 >= 3 ends the program.
    auto next = [&](int n = 1) {
      if (i + n >= argc) {
        std::cerr << "gameshell-sim: " << a << " needs " << n << " value(s)\n" << kUsage;
        std::exit(2);
      }
    };
    if (a == "--https") {
      next(2);
      options.certFile = argv[++i];
      options.keyFile = argv[++i];
    } else if (a == "--fault") {
      next();
      faults.push_back(argv[++i]);
    } else if (a == "--record") {
      next();
      options.recordFile = argv[++i];
    } else if (a == "--port-file") {
      next();
      portFile = argv[++i];
    } else if (a == "--settings-file") {
      next();
      settingsFile = argv[++i];
    } else if (a == "--set-file") {
      next();
      setFile = argv[++i];
    } else if (a == "--quick-login-key") {
      next();
      options.quickLoginAppKey = argv[++i];
    } else if (a == "--marker-host") {
      next();
      options.markerHost = argv[++i];
    } else if (a == "--login-host") {
      next();
      options.loginHost = argv[++i];
    } else if (a == "--slow-ms") {
      next();
      options.slowDelay = std::chrono::milliseconds(std::atol(argv[++i]));
    } else if (a == "--autoplay") {
      next();
      std::string steps = argv[++i];
      // For "signin,alipay" the cuts fall at 6 and 13, and from then becomes 14, which ends the
      // loop. The "<=" lets the empty piece after a trailing comma be seen and refused as an
      // unknown step.
      for (size_t from = 0; from <= steps.size();) {
        size_t comma = std::min(steps.find(',', from), steps.size());
        std::string step = steps.substr(from, comma - from);
        if (std::find(std::begin(sim::kAutoplaySteps), std::end(sim::kAutoplaySteps), step) ==
            std::end(sim::kAutoplaySteps)) {
          std::cerr << "gameshell-sim: unknown autoplay step \"" << step << "\"\n" << kUsage;
          return 2;
        }
        options.autoplay.push_back(step);
        from = comma + 1;
      }
    } else if (a == "--list-faults") {
      // Acts as soon as it is read, so later arguments are not looked at and no server is started.
      for (auto& f : sim::Simulator::faults()) std::cout << f.name << "  " << f.help << "\n";
      return 0;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "gameshell-sim: unknown argument " << a << "\n" << kUsage;
      return 2;
    }
  }

  // Signals are taken by sigwait below; every thread started later inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Without the block, the default action of either signal would end the process before
  // simulator.stop() could run.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::Simulator simulator(options);
  // Set before start(), so even the first request meets these faults.
  for (auto& f : faults) {
    if (!simulator.setFault(f)) {
      std::cerr << "gameshell-sim: unknown fault " << f << " (see --list-faults)\n";
      return 2;
    }
  }
  if (!simulator.start()) {
    std::cerr << "gameshell-sim: " << simulator.error() << "\n";
    return 1;
  }

  std::ostringstream lines;
  for (sim::Site site : sim::kAllSites)
    lines << sim::siteName(site) << " " << simulator.baseURL(site) << "\n";
  if (!portFile.empty() && !writeAtomically(portFile, lines.str())) {
    std::cerr << "gameshell-sim: cannot write " << portFile << "\n";
    return 1;
  }
  if (!settingsFile.empty() && !writeAtomically(settingsFile, settingsJson(simulator))) {
    std::cerr << "gameshell-sim: cannot write " << settingsFile << "\n";
    return 1;
  }
  std::string setLines;
  // One KEY=VALUE line per setting, the same pairs as in the settings file.
  for (auto& [k, v] : simulator.settings()) setLines += k + "=" + v + "\n";
  if (!setFile.empty() && !writeAtomically(setFile, setLines)) {
    std::cerr << "gameshell-sim: cannot write " << setFile << "\n";
    return 1;
  }
  // std::endl flushes, so a parent reading through a pipe gets "ready" at once and can then open
  // the files.
  std::cout << lines.str() << "ready" << std::endl;

  // Commands from standard input; end of input leaves the simulator running.
  std::thread([&simulator] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::string cmd, name;
      in >> cmd >> name;
      if (cmd == "quit") {
        // The signal is blocked in every thread, so it stays pending until sigwait takes it, even
        // if the main thread has not got there yet.
        kill(getpid(), SIGTERM);
        return;
      }
      // Stays true for a blank line, which is therefore answered with "ok". "clear" with a name
      // must be tested before the bare "clear", which turns every fault off.
      bool ok = true;
      if (cmd == "fault")
        ok = simulator.setFault(name, true);
      else if (cmd == "clear" && !name.empty())
        ok = simulator.setFault(name, false);
      else if (cmd == "clear")
        simulator.clearFaults();
      else if (!cmd.empty())
        ok = false;
      // Each line except "quit" gets one flushed answer that repeats it, so a driving program can
      // wait until a switch has taken effect.
      std::cout << (ok ? "ok " : "error ") << line << std::endl;
    }
  }).detach();

  int sig = 0;
  sigwait(&stopSignals, &sig);
  // Called explicitly because std::_Exit runs no destructors, so the simulator's own would not do
  // it.
  simulator.stop();
  // The command thread may still read standard input; leave without tearing down under it.
  std::cout.flush();
  // std::_Exit need not flush streams either, hence the flush just before.
  std::_Exit(0);
}
