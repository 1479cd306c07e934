// Buttons: a title and a title colour per control state, shown by the title label, and the
// touch-up-inside action of a tap.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/UIControl.h"
#include "platform/UILabel.h"
#include "platform/UIView.h"

namespace platform {

enum UIButtonType { UIButtonTypeCustom = 0, UIButtonTypeSystem = 1 };

class UIButton : public UIControl {
 public:
  // initWithFrame: makes a custom button (white titles); buttonWithType: either kind.
  explicit UIButton(CGRect frame = {}, UIButtonType type = UIButtonTypeCustom);
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
  UIButtonType buttonType() const { return type_; }

  // setTitle:forState: / setTitleColor:forState:; none clears the state's value.
  void setTitle(std::optional<std::string> title, UIControlState state);
  void setTitleColor(std::optional<UIColor> color, UIControlState state);
  // The state's own value, else the normal state's (the colour: else the button's default).
  std::optional<std::string> titleForState(UIControlState state) const;
  UIColor titleColorForState(UIControlState state) const;
  // For the current state().
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  UIColor currentTitleColor() const { return titleColorForState(state()); }

  // The label showing the current title; its font is the caller's to set. Made on first use.
  std::shared_ptr<UILabel> titleLabel();

 private:
  UIButtonType type_;
  std::map<UIControlState, std::string> titles_;
  std::map<UIControlState, UIColor> colors_;
  std::shared_ptr<UILabel> titleLabel_;
};

}  // namespace platform
