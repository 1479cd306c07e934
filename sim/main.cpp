// gameshell-sim: runs the local platform simulator until SIGINT, SIGTERM or a "quit" line.
// When every site accepts connections it prints one "NAME URL" line per site and then "ready".
// Standard input takes "fault NAME", "clear NAME", "clear" and "quit", one per line.
// --autoplay has the pages play themselves (sign-in, then payment buttons) in a real browser.
#include <getopt.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

enum OptionId {
  kHttps = 256,
  kFault,
  kRecord,
  kPortFile,
  kSettingsFile,
  kSetFile,
  kQuickLoginKey,
  kMarkerHost,
  kLoginHost,
  kSlowMs,
  kAutoplay,
  kListFaults,
  kHelp = 'h',
};

// One table for getopt_long and --help.
struct OptionRow {
  const char* name;
  OptionId id;
  const char* argument;  // null: takes none
  const char* meaning;
};

const OptionRow kOptions[] = {
    {"https", kHttps, "CERT KEY", "serve https with this certificate and key (default: http)"},
    {"fault", kFault, "NAME", "switch a fault on (repeatable; see --list-faults)"},
    {"record", kRecord, "FILE", "append every received request as a JSON line"},
    {"port-file", kPortFile, "FILE", "write the \"NAME URL\" lines to FILE, atomically"},
    {"settings-file", kSettingsFile, "FILE", "write the client settings as a JSON object"},
    {"set-file", kSetFile, "FILE", "write the client settings as KEY=VALUE lines"},
    {"quick-login-key", kQuickLoginKey, "KEY", "the companion login's signing constant"},
    {"marker-host", kMarkerHost, "HOST", "the host the recharge pages' markers carry"},
    {"login-host", kLoginHost, "HOST", "the host name of the login site"},
    {"slow-ms", kSlowMs, "N", "the delay of the slow faults in ms (default 65000)"},
    {"autoplay", kAutoplay, "STEP[,STEP...]",
     "steps the pages take by themselves, in order: signin, alipay, xqtweixin, callbackgame"},
    {"list-faults", kListFaults, nullptr, "list the fault switches, then exit"},
    {"help", kHelp, nullptr, "print this help, then exit"},
};

const char* kUsage =
    "usage: gameshell-sim [--https CERT KEY] [--fault NAME]... [--record FILE]\n"
    "                     [--port-file FILE] [--settings-file FILE] [--set-file FILE]\n"
    "                     [--quick-login-key KEY] [--marker-host HOST] [--login-host HOST]\n"
    "                     [--slow-ms N] [--autoplay STEP[,STEP...]] [--list-faults]\n";

void printHelp() {
  std::cout << kUsage << "\noptions:\n";
  for (const auto& o : kOptions) {
    std::string head =
        std::string("  --") + o.name + (o.argument ? std::string(" ") + o.argument : "");
    head.resize(std::max<size_t>(head.size() + 1, 34), ' ');
    std::cout << head << o.meaning << "\n";
  }
}

int refuse(const std::string& why) {
  std::cerr << "gameshell-sim: " << why << "\n" << kUsage;
  return 2;
}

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
  std::vector<option> longOptions;
  for (const auto& row : kOptions)
    longOptions.push_back(
        {row.name, row.argument ? required_argument : no_argument, nullptr, row.id});
  longOptions.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // our own messages, which say "gameshell-sim:"
  for (int id; (id = getopt_long(argc, argv, ":h", longOptions.data(), nullptr)) != -1;) {
    switch (id) {
      case kHttps:
        // The key is the word after the certificate.
        if (optind >= argc) return refuse("--https needs CERT KEY");
        options.certFile = optarg;
        options.keyFile = argv[optind++];
        break;
      case kFault:
        faults.push_back(optarg);
        break;
      case kRecord:
        options.recordFile = optarg;
        break;
      case kPortFile:
        portFile = optarg;
        break;
      case kSettingsFile:
        settingsFile = optarg;
        break;
      case kSetFile:
        setFile = optarg;
        break;
      case kQuickLoginKey:
        options.quickLoginAppKey = optarg;
        break;
      case kMarkerHost:
        options.markerHost = optarg;
        break;
      case kLoginHost:
        options.loginHost = optarg;
        break;
      case kSlowMs: {
        char* end = nullptr;
        errno = 0;
        long long ms = std::strtoll(optarg, &end, 10);
        if (!*optarg || *end || errno || ms < 0 || ms > 86400000)
          return refuse("--slow-ms needs a whole number of milliseconds from 0 to 86400000");
        options.slowDelay = std::chrono::milliseconds(ms);
        break;
      }
      case kAutoplay: {
        std::string steps = optarg;
        for (size_t from = 0; from <= steps.size();) {
          size_t comma = std::min(steps.find(',', from), steps.size());
          std::string step = steps.substr(from, comma - from);
          if (std::find(std::begin(sim::kAutoplaySteps), std::end(sim::kAutoplaySteps), step) ==
              std::end(sim::kAutoplaySteps))
            return refuse("unknown autoplay step \"" + step + "\"");
          options.autoplay.push_back(step);
          from = comma + 1;
        }
        break;
      }
      case kListFaults:
        for (auto& f : sim::Simulator::faults()) std::cout << f.name << "  " << f.help << "\n";
        return 0;
      case kHelp:
        printHelp();
        return 0;
      case ':':
        for (const auto& row : kOptions)
          if (row.id == optopt)
            return refuse("--" + std::string(row.name) + " needs " + row.argument);
        return refuse("an option needs a value");
      default:
        return refuse("unknown option " + std::string(argv[optind - 1]));
    }
  }
  if (optind < argc) return refuse("unexpected argument " + std::string(argv[optind]));

  // Signals are taken by sigwait below; every thread started later inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::Simulator simulator(options);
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
  for (auto& [k, v] : simulator.settings()) setLines += k + "=" + v + "\n";
  if (!setFile.empty() && !writeAtomically(setFile, setLines)) {
    std::cerr << "gameshell-sim: cannot write " << setFile << "\n";
    return 1;
  }
  std::cout << lines.str() << "ready" << std::endl;

  // Commands from standard input; end of input leaves the simulator running.
  std::thread([&simulator] {
    std::string line;
    while (std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::string cmd, name;
      in >> cmd >> name;
      if (cmd == "quit") {
        kill(getpid(), SIGTERM);
        return;
      }
      bool ok = true;
      if (cmd == "fault")
        ok = simulator.setFault(name, true);
      else if (cmd == "clear" && !name.empty())
        ok = simulator.setFault(name, false);
      else if (cmd == "clear")
        simulator.clearFaults();
      else if (!cmd.empty())
        ok = false;
      std::cout << (ok ? "ok " : "error ") << line << std::endl;
    }
  }).detach();

  int sig = 0;
  sigwait(&stopSignals, &sig);
  simulator.stop();
  // The command thread may still read standard input; leave without tearing down under it.
  std::cout.flush();
  std::_Exit(0);
}
