/*
 * Saves a PNG of a web view each time the view finishes a load. A finish observer hands the view
 * to saveScreenshot, which takes the snapshot, names it from the view's counters and puts it in
 * place with a rename. The save step does not create its directory, so prepareScreenshotDirectory
 * has to succeed first and its absolute result is the path to pass on.
 */
#include "shell/WebViewScreenshots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Trace.h"
#include "platform/UIWebView.h"

namespace shell {

namespace fs = std::filesystem;

std::optional<fs::path> prepareScreenshotDirectory(const fs::path& dir, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<fs::path> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::error_code ec;
  fs::path abs = fs::absolute(dir, ec).lexically_normal();
  if (ec || dir.empty()) return fail("not a usable path");
  std::vector<fs::path> missing;
  // Walks up to the nearest existing ancestor: with only /a present, /a/b/c collects c, then b,
  // and the reverse loop makes b before c. symlink_status does not follow links, so a dangling
  // link counts as existing and is_directory rejects it later.
  for (fs::path p = abs; !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // EEXIST is accepted because another process may have made the directory meanwhile, or a
    // trailing slash may have listed it twice.
    if (mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
      return fail(std::string("cannot create it: ") + std::strerror(errno));
  }
  if (!fs::is_directory(abs, ec)) return fail("not a directory");
  if (access(abs.c_str(), W_OK | X_OK) != 0) return fail("not writable");
  return abs;
}

std::string screenshotName(const platform::UIWebView& view) {
  return "webview-" + std::to_string(view.serialNumber()) + "-" +
         std::to_string(view.finishedLoads()) + ".png";
}

bool saveScreenshot(platform::UIWebView& view, const fs::path& dir, std::string* error) {
  auto png = view.snapshotPNG();
  // No picture is not an error: `error` stays untouched, which is how the observer knows to print
  // nothing.
  if (!png || png->empty()) return false;
  std::string name = screenshotName(view);
  // The temporary file sits in the target directory so that rename stays within one file system;
  // mkstemp overwrites the XXXXXX in place, leaving the real name in `temp`.
  std::string temp = (dir / ("." + name + ".XXXXXX")).string();
  int fd = mkstemp(temp.data());
  auto fail = [&](const char* what) {
    // The errno text is taken first, since close and unlink may change errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return false;
  };
  if (fd < 0) {
    if (error) *error = std::string("cannot create a file: ") + std::strerror(errno);
    return false;
  }
  for (size_t done = 0; done < png->size();) {
    // write may accept fewer bytes than asked, so `done` advances by what was taken; an
    // interrupted call is retried.
    ssize_t n = write(fd, png->data() + done, png->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail("cannot write");
  if (close(fd) != 0) {
    // The descriptor must not be closed a second time by fail, even though close reported an
    // error.
    fd = -1;
    return fail("cannot write");
  }
  fd = -1;
  if (rename(temp.c_str(), (dir / name).c_str()) != 0) return fail("cannot rename");
  platform::trace("screenshot", platform::traceField(name));
  return true;
}

void startWebViewScreenshots(const fs::path& dir) {
  // `dir` is captured by copy because the observer outlives this call.
  platform::UIWebView::setFinishObserver([dir](platform::UIWebView& view) {
    std::string error;
    if (!saveScreenshot(view, dir, &error) && !error.empty())
      fprintf(stderr, "gameshell: screenshot %s: %s\n", screenshotName(view).c_str(),
              error.c_str());
  });
}

void stopWebViewScreenshots() {
  platform::UIWebView::setFinishObserver(nullptr);
}

}  // namespace shell
