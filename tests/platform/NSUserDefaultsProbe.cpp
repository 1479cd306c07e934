// A second process on a home directory: "HOME BUNDLE set KEY VALUE" stores a text,
// "HOME BUNDLE get KEY" prints the stored text (exit 1 when there is none).
#include <cstdio>
#include <string>

#include "platform/Home.h"
#include "platform/NSBundle.h"
#include "platform/NSUserDefaults.h"

int main(int argc, char** argv) {
  if (argc < 5 || !platform::Home::current().setRoot(argv[1]) ||
      !platform::NSBundle::main().load(argv[2])) {
    return 2;
  }
  std::string command = argv[3];
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  if (command == "set" && argc == 6) return defaults.setObject(argv[5], argv[4]) ? 0 : 3;
  if (command == "get" && argc == 5) {
    auto v = defaults.stringForKey(argv[4]);
    if (!v) return 1;
    std::printf("%s", v->c_str());
    return 0;
  }
  return 2;
}
