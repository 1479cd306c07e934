// Starts the browser, prints its process id, then ends as it is told: "exit" (a normal exit),
// "abort" (a crash) or "kill" (SIGKILL, no handler runs).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/webview/DevToolsBrowser.h"

int main(int argc, char** argv) {
  std::string error;
  auto browser = platform::DevToolsBrowser::shared(&error);
  if (!browser) {
    fprintf(stderr, "%s\n", error.c_str());
    return 3;
  }
  printf("%d\n", browser->processId());
  fflush(stdout);
  const char* how = argc > 1 ? argv[1] : "exit";
  if (strcmp(how, "abort") == 0) abort();
  if (strcmp(how, "kill") == 0) raise(SIGKILL);
  return 0;
}
