// Formats are strings here because nothing renders; they make the conversion observable.
#include "engine/GLView.h"

namespace cocos2d {

namespace {
// Holds process-wide context attributes and the two format names derived from them, and builds
// view objects that only record their size and formats. Setting attributes does not touch the
// names: convertAttrs must run afterwards, and until its first run they read "RGB565" and "NONE"
// whatever the attributes say.
GLContextAttrs& attrs() {
  static GLContextAttrs a;
  return a;
}
std::string& pixelFormatSlot() {
  static std::string s = "RGB565";
  return s;
}
std::string& depthFormatSlot() {
  static std::string s = "NONE";
  return s;
}
}  // namespace

std::shared_ptr<CCEAGLView> CCEAGLView::viewWithFrame(double, double, double width, double height,
                                                      const std::string& pixelFormat,
                                                      const std::string& depthFormat, bool, void*,
                                                      bool, int) {
  // Position, back buffer, share group and sampling arguments are ignored.
  auto v = std::make_shared<CCEAGLView>();
  v->width_ = width;
  v->height_ = height;
  v->pixelFormat_ = pixelFormat;
  v->depthFormat_ = depthFormat;
  return v;
}

void GLView::setGLContextAttrs(const GLContextAttrs& a) {
  attrs() = a;
}
GLContextAttrs GLView::getGLContextAttrs() {
  return attrs();
}

std::shared_ptr<GLViewImpl> GLViewImpl::createWithEAGLView(std::shared_ptr<CCEAGLView> view) {
  auto g = std::make_shared<GLViewImpl>();
  g->view_ = std::move(view);
  return g;
}

void GLViewImpl::convertAttrs() {
  const GLContextAttrs& a = attrs();
  // All four channels must be 8 bits; 8/8/8 with alpha 0 falls back to "RGB565".
  if (a.redBits == 8 && a.greenBits == 8 && a.blueBits == 8 && a.alphaBits == 8) {
    pixelFormatSlot() = "RGBA8";
  } else {
    pixelFormatSlot() = "RGB565";
  }
  // The combined format is tested first, since the plain 24-bit branch would also match it. Depth
  // 16 with stencil 8 gives "DEPTH_COMPONENT16", dropping the stencil, and depth 32 gives "NONE".
  if (a.depthBits == 24 && a.stencilBits == 8) {
    depthFormatSlot() = "DEPTH24_STENCIL8";
  } else if (a.depthBits == 24) {
    depthFormatSlot() = "DEPTH_COMPONENT24";
  } else if (a.depthBits == 16) {
    depthFormatSlot() = "DEPTH_COMPONENT16";
  } else {
    depthFormatSlot() = "NONE";
  }
}

const std::string& GLViewImpl::pixelFormat() {
  return pixelFormatSlot();
}
const std::string& GLViewImpl::depthFormat() {
  return depthFormatSlot();
}

}  // namespace cocos2d
