// The title label is brought up to date whenever it is asked for or a title changes, since the
// state can change through plain fields (enabled, selected).
#include "platform/UIButton.h"

namespace platform {

UIButton::UIButton(CGRect frame, UIButtonType type) : UIControl(frame), type_(type) {}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  return std::make_shared<UIButton>(CGRect{}, type);
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
  if (title)
    titles_[state] = std::move(*title);
  else
    titles_.erase(state);
  if (titleLabel_) titleLabel();
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state) {
  if (color)
    colors_[state] = *color;
  else
    colors_.erase(state);
  if (titleLabel_) titleLabel();
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const {
  for (UIControlState s : {state, UIControlState{UIControlStateNormal}})
    if (auto it = titles_.find(s); it != titles_.end()) return it->second;
  return std::nullopt;
}

UIColor UIButton::titleColorForState(UIControlState state) const {
  for (UIControlState s : {state, UIControlState{UIControlStateNormal}})
    if (auto it = colors_.find(s); it != colors_.end()) return it->second;
  // The system button's tint blue; custom buttons are white.
  return type_ == UIButtonTypeSystem ? UIColor{0, 122 / 255.0, 1, 1} : UIColor::whiteColor();
}

std::shared_ptr<UILabel> UIButton::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<UILabel>(bounds());
    titleLabel_->font = UIFont::systemFontOfSize(15);
    titleLabel_->textAlignment = NSTextAlignmentCenter;
    addSubview(titleLabel_);
  }
  titleLabel_->setFrame(bounds());
  titleLabel_->text = currentTitle().value_or("");
  titleLabel_->textColor = currentTitleColor();
  return titleLabel_;
}

}  // namespace platform
