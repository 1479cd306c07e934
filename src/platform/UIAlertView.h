// Alerts: shown alerts stay on screen (and alive) until a button dismisses them. Every showing is
// recorded and traced as "alert TITLE|MESSAGE|BUTTON..." (the button titles in index order, the
// cancel button first; an alert without buttons ends in an empty field), so tests and a person
// following the trace see what the player would see. Make alerts with std::make_shared: only a
// shared-owned alert can stay on screen (one that is not is recorded and traced, then gone).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class UIAlertView;

class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  // alertView:clickedButtonAtIndex: — the player tapped a button; the alert then goes away.
  virtual void alertViewClickedButtonAtIndex(UIAlertView& alertView, long buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
  // alertView:didDismissWithButtonIndex: — after any dismissal.
  virtual void alertViewDidDismissWithButtonIndex(UIAlertView& alertView, long buttonIndex) {
    (void)alertView;
    (void)buttonIndex;
  }
};

class UIAlertView : public std::enable_shared_from_this<UIAlertView> {
 public:
  // initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:. The cancel button, when
  // given, has index 0 and the other buttons follow.
  UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
              std::weak_ptr<UIAlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles = {});

  std::optional<std::string> title;
  std::optional<std::string> message;
  std::weak_ptr<UIAlertViewDelegate> delegate;

  long addButtonWithTitle(std::string title);
  long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
  // The title at `index`; none out of range.
  std::optional<std::string> buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }  // -1 without a cancel button
  long firstOtherButtonIndex() const;

  // Puts the alert on screen (again, when it already is: it comes to the front) and traces it.
  void show();
  bool isVisible() const;
  // The program's dismissal: no click reaches the delegate, only the dismissal.
  void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
  // The player's tap on a button: the delegate hears the click, then the alert goes away.
  // False (and nothing happens) when the alert is not shown or has no such button.
  bool tapButtonAtIndex(long buttonIndex);

  // What each show() put on screen, in order.
  struct Shown {
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::vector<std::string> buttons;
  };
  static std::vector<Shown> shownAlerts();
  // The alerts on screen, the frontmost last.
  static std::vector<std::shared_ptr<UIAlertView>> visibleAlerts();
  // Takes every alert off screen without telling delegates, and forgets the record (tests).
  static void reset();

 private:
  std::vector<std::string> buttons_;
  long cancelIndex_ = -1;
};

}  // namespace platform
