// A second process on a home directory: "HOME add UID UNAME TOKEN" adds a saved account (up to
// three kept), "HOME list" prints the stored records, oldest first, as uid|uname|token|time.
#include <cstdio>
#include <string>

#include "account/VMLoginDataManager.h"
#include "platform/Home.h"

int main(int argc, char** argv) {
  if (argc < 3 || !platform::Home::current().setRoot(argv[1])) return 2;
  std::string command = argv[2];
  VMLoginDataManager manager;
  manager.setMaxCount(3);
  if (command == "add" && argc == 6) {
    manager.addUserWithUid(std::string(argv[3]), std::string(argv[4]), std::string(argv[5]));
    return 0;
  }
  if (command == "list") {
    for (const auto& r : manager.datasource()) {
      std::printf("%s|%s|%s|%lld\n", r->uid.value_or("").c_str(), r->uname.value_or("").c_str(),
                  r->token.value_or("").c_str(), static_cast<long long>(r->time));
    }
    return 0;
  }
  return 2;
}
