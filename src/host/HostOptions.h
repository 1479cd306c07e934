// The host program's command line (glibc getopt_long: "--opt value" and "--opt=value") and the
// platform it names: the bundle, its settings with the --set overrides, the home directory and
// the device profile. Every refusal is one "gameshell: ..." line on standard error and exit
// status 2.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct HostOptions {
  std::string bundle;
  std::string home;
  std::string device;
  std::vector<std::string> sets;
  std::optional<long> frames;
  std::optional<double> seconds;
  std::string events;
  bool virtualTime = false;
  bool trace = false;
  std::string screenshots;
  std::string dumpSkeleton;
  std::string atlas;
  float scale = 1;
};

// Reads the command line into `options`. An exit status when the process ends here: 0 after
// --help, --help-settings or --version; 2 for a bad command line (its line written).
std::optional<int> parseHostOptions(int argc, char** argv, HostOptions& options);

// Loads the main bundle, settings.json and the --set overrides, the home directory and the
// device profile, warning once for each key nothing reads. 0, or 2 once the line saying what
// cannot be used is written.
int applyHostOptions(const HostOptions& options);
