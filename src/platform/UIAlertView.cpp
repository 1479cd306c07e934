// The visible list holds each shown alert strongly, as the system does, so an alert made in a
// local variable survives until it is dismissed. Delegates are told outside the lock.
#include "platform/UIAlertView.h"

#include <algorithm>
#include <mutex>

#include "platform/Trace.h"

namespace platform {
namespace {

// Tracks which alerts are on screen and keeps a record of every showing, both in one process-wide
// Screen under its mutex. show adds an alert and traces it; a tap reports the click and then goes
// through the same dismissal the program uses, which takes the alert off the list before telling
// the delegate. Delegates and trace observers run with the mutex free, so they may call back into
// these methods.
struct Screen {
  std::mutex mutex;
  std::vector<std::shared_ptr<UIAlertView>> visible;
  std::vector<UIAlertView::Shown> shown;
};

Screen& screen() {
  static Screen s;
  return s;
}

}  // namespace

UIAlertView::UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
                         std::weak_ptr<UIAlertViewDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title(std::move(title)), message(std::move(message)), delegate(std::move(delegate)) {
  if (cancelButtonTitle) {
    // The cancel title must go in first for index 0 to hold: cancel "No" with other "Yes" gives 0
    // and 1, and a button added later gets 2.
    cancelIndex_ = 0;
    buttons_.push_back(std::move(*cancelButtonTitle));
  }
  for (auto& b : otherButtonTitles) buttons_.push_back(std::move(b));
}

long UIAlertView::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return numberOfButtons() - 1;
}

std::optional<std::string> UIAlertView::buttonTitleAtIndex(long index) const {
  if (index < 0 || index >= numberOfButtons()) return std::nullopt;
  return buttons_[static_cast<size_t>(index)];
}

long UIAlertView::firstOtherButtonIndex() const {
  long first = cancelIndex_ == 0 ? 1 : 0;
  // With only a cancel button, first is 1 and the count is 1, so the answer is -1.
  return first < numberOfButtons() ? first : -1;
}

void UIAlertView::show() {
  Shown record{title, message, buttons_};
  {
    auto& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Dropping any earlier entry before appending keeps an alert in the list at most once and
    // moves it to the end.
    std::erase_if(s.visible, [this](const auto& a) { return a.get() == this; });
    if (auto self = weak_from_this().lock()) s.visible.push_back(std::move(self));
    s.shown.push_back(record);
  }
  std::string detail = traceField(title.value_or("")) + "|" + traceField(message.value_or(""));
  // Marks the missing buttons: title "T" and message "M" trace as "T|M|", against "T|M|OK" with
  // one button.
  if (buttons_.empty()) detail += "|";
  for (const auto& b : buttons_) detail += "|" + traceField(b);
  trace("alert", detail);
}

bool UIAlertView::isVisible() const {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  return std::any_of(s.visible.begin(), s.visible.end(),
                     [this](const auto& a) { return a.get() == this; });
}

void UIAlertView::dismissWithClickedButtonIndex(long buttonIndex, bool) {
  std::shared_ptr<UIAlertView> keep;  // released after the delegate has been told
  {
    auto& s = screen();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = std::find_if(s.visible.begin(), s.visible.end(),
                           [this](const auto& a) { return a.get() == this; });
    // A repeated dismissal ends here, so the delegate hears of it once per showing.
    if (it == s.visible.end()) return;
    keep = std::move(*it);
    s.visible.erase(it);
  }
  if (auto d = delegate.lock()) d->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

bool UIAlertView::tapButtonAtIndex(long buttonIndex) {
  if (!isVisible() || !buttonTitleAtIndex(buttonIndex)) return false;
  // The click handler may dismiss the alert itself, which drops the list's reference; this one
  // keeps the object alive for the call below, which then finds nothing to do.
  auto keep = weak_from_this().lock();
  if (auto d = delegate.lock()) d->alertViewClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
  return true;
}

std::vector<UIAlertView::Shown> UIAlertView::shownAlerts() {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.shown;
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() {
  auto& s = screen();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.visible;
}

void UIAlertView::reset() {
  // Declared outside the locked block so that alerts losing their last reference are destroyed
  // after the mutex is released.
  std::vector<std::shared_ptr<UIAlertView>> drop;
  auto& s = screen();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    drop.swap(s.visible);
    s.shown.clear();
  }
}

}  // namespace platform
