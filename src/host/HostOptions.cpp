// One table of options feeds both getopt_long and --help, so the help cannot leave one out.
#include "HostOptions.h"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/DeviceProfile.h"
#include "platform/Home.h"
#include "platform/NSBundle.h"
#include "platform/Settings.h"

namespace {

enum OptionId {
  kBundle = 256,
  kHome,
  kDevice,
  kSet,
  kFrames,
  kSeconds,
  kEvents,
  kVirtualTime,
  kTrace,
  kScreenshot,
  kDumpSkeleton,
  kAtlas,
  kScale,
  kHelpSettings,
  kVersion,
  kHelp = 'h',
};

struct OptionRow {
  const char* name;
  OptionId id;
  const char* argument;  // null: takes none
  const char* fallback;  // what holds without the option
  const char* meaning;
};

const OptionRow kOptions[] = {
    {"bundle", kBundle, "DIR", GS_DEMO_DIR, "the application bundle"},
    {"home", kHome, "DIR",
     "$XDG_DATA_HOME/gameshell/<bundle identifier>, $XDG_DATA_HOME unset or relative: "
     "$HOME/.local/share",
     "the application's home directory"},
    {"device", kDevice, "FILE", "an iPhone 6 on Wi-Fi",
     "JSON device profile merged over the defaults"},
    {"set", kSet, "KEY=VALUE", "the bundle's settings.json",
     "a setting, over settings.json (see --help-settings)"},
    {"frames", kFrames, "N", "no limit", "stop after N frames (0 to 2147483647)"},
    {"seconds", kSeconds, "S", "no limit", "stop after S seconds of run-loop time (0 to 1e9)"},
    {"events", kEvents, "FILE|-", "none", "events file, or - for standard input"},
    {"virtual-time", kVirtualTime, nullptr, "real time",
     "the run-loop clock jumps to the next timer instead of sleeping"},
    {"trace", kTrace, nullptr, "off", "print every trace line as \"trace: KIND DETAIL\""},
    {"screenshot", kScreenshot, "DIR", "none", "save each finished page of a web view as a PNG"},
    {"dump-skeleton", kDumpSkeleton, "FILE", "none", "print a skeleton file as JSON, then exit"},
    {"atlas", kAtlas, "FILE", "none", "the atlas of --dump-skeleton's skeleton"},
    {"scale", kScale, "S", "1", "the scale of --dump-skeleton's skeleton"},
    {"help-settings", kHelpSettings, nullptr, nullptr, "list every setting, then exit"},
    {"version", kVersion, nullptr, nullptr, "print the version, then exit"},
    {"help", kHelp, nullptr, nullptr, "print this help, then exit"},
};

const char kUsage[] =
    "usage: gameshell [--bundle DIR] [--home DIR] [--device FILE] [--set KEY=VALUE]...\n"
    "                 [--frames N] [--seconds S] [--events FILE|-] [--virtual-time] [--trace]\n"
    "                 [--screenshot DIR]\n"
    "       gameshell --dump-skeleton FILE --atlas FILE [--scale S]\n"
    "       gameshell --help | --help-settings | --version\n";

void printHelp() {
  std::fputs(kUsage, stdout);
  std::fputs("\noptions:\n", stdout);
  for (const auto& o : kOptions) {
    std::string head =
        std::string("  --") + o.name + (o.argument ? std::string(" ") + o.argument : "");
    std::printf("%-26s %s\n", head.c_str(), o.meaning);
    if (o.fallback) std::printf("%-26s default: %s\n", "", o.fallback);
  }
}

std::string settingDefault(const platform::SettingRow& row) {
  if (row.secret) return "(secret)";
  if (row.fallback.empty()) return "(none)";
  return std::string(row.fallback);
}

void printSettings() {
  for (const auto& row : platform::kSettingRows) {
    std::printf("%s\n    %s; %s; default %s\n", std::string(row.key).c_str(),
                std::string(row.meaning).c_str(), platform::settingAccepts(row).c_str(),
                settingDefault(row).c_str());
  }
}

bool parseNumber(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return *s != '\0' && end && *end == '\0';
}

// A finite number within [lo, hi] (NaN fails every comparison, so it is refused too).
bool parseNumberIn(const char* s, double lo, double hi, double& out) {
  return parseNumber(s, out) && out >= lo && out <= hi;
}

constexpr double kMaxFrames = 2147483647;  // 2^31 - 1
constexpr double kMaxSeconds = 1e9;

// One line for each key of `file` that nothing reads.
void warnUnread(const std::string& file, const char* what, const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    std::fprintf(stderr, "gameshell: %s: unknown %s %s (nothing reads it; ignored)\n", file.c_str(),
                 what, key.substr(0, 200).c_str());
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "gameshell: %s\n%s", why.c_str(), kUsage);
  return 2;
}

const OptionRow* optionById(int id) {
  for (const auto& o : kOptions)
    if (o.id == id) return &o;
  return nullptr;
}

}  // namespace

std::optional<int> parseHostOptions(int argc, char** argv, HostOptions& o) {
  std::vector<option> longOptions;
  for (const auto& row : kOptions)
    longOptions.push_back(
        {row.name, row.argument ? required_argument : no_argument, nullptr, row.id});
  longOptions.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // our own messages, which say "gameshell:" and not the program's path
  optind = 1;
  for (;;) {
    int id = getopt_long(argc, argv, ":h", longOptions.data(), nullptr);
    if (id == -1) break;
    double n = 0;
    switch (id) {
      case kBundle:
        o.bundle = optarg;
        break;
      case kHome:
        o.home = optarg;
        break;
      case kDevice:
        o.device = optarg;
        break;
      case kSet:
        if (!std::strchr(optarg, '=') || optarg[0] == '=') return refuse("--set needs KEY=VALUE");
        o.sets.push_back(optarg);
        break;
      case kFrames:
        if (!parseNumberIn(optarg, 0, kMaxFrames, n) || n != static_cast<long>(n))
          return refuse("--frames needs a whole number from 0 to 2147483647");
        o.frames = static_cast<long>(n);
        break;
      case kSeconds:
        if (!parseNumberIn(optarg, 0, kMaxSeconds, n))
          return refuse("--seconds needs a number of seconds from 0 to 1e9");
        o.seconds = n;
        break;
      case kEvents:
        o.events = optarg;
        break;
      case kVirtualTime:
        o.virtualTime = true;
        break;
      case kTrace:
        o.trace = true;
        break;
      case kScreenshot:
        if (!*optarg) return refuse("--screenshot needs a directory");
        o.screenshots = optarg;
        break;
      case kDumpSkeleton:
        o.dumpSkeleton = optarg;
        break;
      case kAtlas:
        o.atlas = optarg;
        break;
      case kScale:
        if (!parseNumberIn(optarg, -1e6, 1e6, n)) return refuse("--scale needs a number");
        o.scale = static_cast<float>(n);
        break;
      case kHelp:
        printHelp();
        return 0;
      case kHelpSettings:
        printSettings();
        return 0;
      case kVersion:
        std::printf("gameshell %s (commit %s)\n", GS_VERSION, GS_COMMIT);
        return 0;
      case ':': {
        const OptionRow* row = optionById(optopt);
        return refuse(row ? std::string("--") + row->name + " needs " + row->argument
                          : std::string("an option needs a value"));
      }
      default: {
        std::string arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (optopt && optopt < 256) arg = std::string("-") + static_cast<char>(optopt);
        size_t eq = arg.find('=');
        if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
          for (const auto& row : kOptions)
            if (!row.argument && arg.compare(2, eq - 2, row.name) == 0)
              return refuse("--" + std::string(row.name) + " takes no value");
        }
        return refuse("unknown option " + arg.substr(0, 200));
      }
    }
  }
  if (optind < argc)
    return refuse("unexpected argument " + std::string(argv[optind]).substr(0, 200) +
                  " (use --bundle DIR for a bundle, --events FILE for events)");
  return std::nullopt;
}

int applyHostOptions(const HostOptions& opt) {
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "gameshell: %s\n", why.c_str());
    return 2;
  };
  platform::NSBundle& bundle = platform::NSBundle::main();
  std::string bundleDir = opt.bundle.empty() ? GS_DEMO_DIR : opt.bundle;
  std::string error;
  if (!bundle.load(bundleDir, &error)) return fail(error);

  auto& settings = platform::Settings::shared();
  std::filesystem::path settingsFile = bundle.path() / "settings.json";
  std::vector<std::string> unknown;
  if (!settings.loadFile(settingsFile, &error, &unknown)) return fail(error);
  warnUnread(settingsFile.string(), "setting", unknown);
  for (const auto& kv : opt.sets)
    if (!settings.setFromArgument(kv, &error)) return fail(error);
  if (std::string why = settings.check(); !why.empty()) return fail(why);

  std::filesystem::path home;
  if (!opt.home.empty()) {
    home = opt.home;
  } else if (auto root = platform::Home::defaultRoot(bundle.identifier(), &error)) {
    home = *root;
  } else {
    return fail(error);
  }
  if (!platform::Home::current().setRoot(home, &error))
    return fail("cannot use home directory " + home.string() + ": " + error);

  if (!opt.device.empty()) {
    unknown.clear();
    if (!platform::DeviceProfile::current().load(opt.device, &error, &unknown)) return fail(error);
    warnUnread(opt.device, "device profile key", unknown);
  }
  return 0;
}
