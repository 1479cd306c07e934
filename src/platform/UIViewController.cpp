// Controllers are linked weakly upward (presenting, parent) and strongly downward (presented,
// children), so a dismissed or popped controller goes away with its last owner. The list of
// live controllers for memory warnings is never destroyed, as controllers may outlive statics.
#include "platform/UIViewController.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include "platform/Log.h"
#include "platform/Trace.h"
#include "platform/UIKit.h"
#include "platform/UINavigationController.h"

namespace platform {
namespace {

// Keeps each controller's view, its links to parents and presented controllers, and the delivery
// of memory warnings. Constructor and destructor maintain a mutex-guarded list of raw pointers,
// which a memory warning turns into weak references before it calls any handler. A view is made on
// first request and can later be swapped in place. Presenting climbs to the topmost parent, links
// both sides and puts the view in a window; dismissing finds the presenter again and undoes the
// links from the top of the stack down. Both run their completion before they return.
struct LiveControllers {
  std::mutex mutex;
  std::vector<UIViewController*> list;
};

LiveControllers& live() {
  static LiveControllers* l = new LiveControllers;
  return *l;
}

}  // namespace

UIViewController::UIViewController() {
  auto& l = live();
  std::lock_guard<std::mutex> lock(l.mutex);
  l.list.push_back(this);
}

UIViewController::~UIViewController() {
  auto& l = live();
  std::lock_guard<std::mutex> lock(l.mutex);
  std::erase(l.list, this);
}

void UIViewController::sendMemoryWarningToAll() {
  auto& l = live();
  std::vector<std::weak_ptr<UIViewController>> targets;
  {
    // A listed pointer is usable here because the destructor needs this same lock to leave the
    // list. The lock ends with the block, since a handler that makes or destroys a controller
    // would otherwise deadlock on the mutex.
    std::lock_guard<std::mutex> lock(l.mutex);
    for (auto* vc : l.list) targets.push_back(vc->weak_from_this());
  }
  // Held while told, so one that another's handler releases is either told whole or skipped.
  for (const auto& weak : targets)
    if (auto vc = weak.lock()) vc->didReceiveMemoryWarning();
}

std::string UIViewController::className() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // A failed demangling leaves the raw name; free() accepts the null pointer that comes with it.
  std::string name = status == 0 && plain ? plain : mangled;
  std::free(plain);
  // In "platform::UIView" the last "::" is at 8, so the name is taken from 10.
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::shared_ptr<UIView> UIViewController::view() {
  // The flag stops a loadView that calls view() from recursing; that inner call gets null. An
  // override that sets no view is given a plain one, so viewDidLoad has a view to work with.
  if (!view_ && !loadingView_) {
    loadingView_ = true;
    loadView();
    loadingView_ = false;
    if (!view_) view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    viewDidLoad();
  }
  return view_;
}

void UIViewController::loadView() {
  view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
}

void UIViewController::setView(std::shared_ptr<UIView> v) {
  if (view_ == v) return;
  if (view_) {
    if (auto parent = view_->superview()) {
      const auto& subs = parent->subviews();
      // The index is read before removal, while the old view still has a place: with siblings A,
      // old, B it is 1, and inserting at 1 into A, B puts the new view between them. A null
      // replacement just leaves the gap closed.
      size_t index = static_cast<size_t>(std::find(subs.begin(), subs.end(), view_) - subs.begin());
      view_->removeFromSuperview();
      if (v) parent->insertSubviewAtIndex(v, index);
    }
  }
  view_ = std::move(v);
}

void UIViewController::viewWillTransitionToSize(
    CGSize size, UIViewControllerTransitionCoordinator* coordinator) {
  for (const auto& child : childViewControllers())
    child->viewWillTransitionToSize(size, coordinator);
}

UIViewController* UIViewController::rootParent() {
  UIViewController* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

std::shared_ptr<UIViewController> UIViewController::parentViewController() const {
  return parent_ ? parent_->weak_from_this().lock() : nullptr;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
  // The search starts at the parent, so a navigation controller does not report itself.
  for (UIViewController* c = parent_; c; c = c->parent_)
    if (dynamic_cast<UINavigationController*>(c))
      return std::static_pointer_cast<UINavigationController>(c->weak_from_this().lock());
  return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
  for (const UIViewController* c = this; c; c = c->parent_)
    if (auto p = c->presenting_.lock()) return p;
  return nullptr;
}

void UIViewController::presentViewController(std::shared_ptr<UIViewController> vc, bool animated,
                                             std::function<void()> completion) {
  if (!vc) return;
  UIViewController* presenter = rootParent();
  auto self = presenter->weak_from_this().lock();
  // A controller that no shared_ptr owns cannot present, as the weak link back to it would be
  // empty.
  if (!self || presenter->presented_ || vc.get() == presenter || vc->parent_ ||
      !vc->presenting_.expired() || vc->presented_) {
    NSLog("Warning: Attempt to present %s on %s which is already presenting or presented",
          vc->className().c_str(), presenter->className().c_str());
    return;
  }
  // Linked before view() is called, so a viewDidLoad run from there can already find its
  // presenter.
  presenter->presented_ = vc;
  vc->presenting_ = self;
  trace("present", vc->className());

  // Reads view_ directly, so presenting does not load the presenter's own view.
  std::shared_ptr<UIWindow> window = presenter->view_ ? presenter->view_->window() : nullptr;
  if (!window) window = UIApplication::sharedApplication().keyWindow();
  auto view = vc->view();
  view->setFrame(window ? window->bounds() : UIScreen::mainScreen().bounds());
  if (window) window->addSubview(view);
  vc->viewWillAppear(animated);
  if (completion) completion();
}

void UIViewController::dismissViewControllerAnimated(bool animated,
                                                     std::function<void()> completion) {
  std::shared_ptr<UIViewController> presenter;
  // The nearest controller that presents something wins. If A presents B and B presents C, the
  // call on B removes C and keeps B, on C it also removes C, and on A it removes C and then B.
  for (UIViewController* c = this; c && !presenter; c = c->parent_)
    if (c->presented_) presenter = c->weak_from_this().lock();
  if (!presenter) presenter = presentingViewController();
  if (!presenter || !presenter->presented_) return;

  // Everything from the presented controller up goes, the topmost first.
  std::vector<std::shared_ptr<UIViewController>> chain;
  for (auto c = presenter->presented_; c; c = c->presented_) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto& vc = *it;
    if (vc->view_) vc->view_->removeFromSuperview();
    // This may drop the last outside reference to the controller; the chain keeps it alive for the
    // lines below.
    if (auto p = vc->presenting_.lock()) p->presented_.reset();
    vc->presenting_.reset();
    trace("dismiss", vc->className());
  }
  presenter->viewWillAppear(animated);
  if (completion) completion();
}

}  // namespace platform
