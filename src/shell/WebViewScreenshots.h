// The host's --screenshot DIR: after every finished load of a web view, what it shows is saved as
// DIR/webview-N-M.png (web view N, its M-th finished load) at the view's frame size, and traced as
// "screenshot webview-N-M.png". An engine that shows nothing (headless) writes nothing. Files are
// written under a temporary name in DIR, then renamed, so a reader never sees half a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {
class UIWebView;
}

namespace shell {

// Makes DIR (and missing parents, private to the user) unless it exists; false with a reason
// when it cannot be made or is not a directory. Returns the absolute directory.
std::optional<std::filesystem::path> prepareScreenshotDirectory(const std::filesystem::path& dir,
                                                                std::string* error);

// "webview-N-M.png" for the view's serial number and its finished loads so far.
std::string screenshotName(const platform::UIWebView& view);

// Saves the view's snapshot in `dir`; false when the engine shows nothing or writing failed
// (then `error` says why and nothing is left behind).
bool saveScreenshot(platform::UIWebView& view, const std::filesystem::path& dir,
                    std::string* error);

// Every finished load of any web view from now on is saved in `dir`; a failed write is one line on
// standard error. stopWebViewScreenshots() ends it (the host does so at shutdown).
void startWebViewScreenshots(const std::filesystem::path& dir);
void stopWebViewScreenshots();

}  // namespace shell
