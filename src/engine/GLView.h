// The headless GL view: context attributes, the iOS view class the engine wraps, and the
// engine-side GL view. Nothing is drawn; sizes and formats are kept so callers can ask.
#pragma once

#include <memory>
#include <string>

namespace cocos2d {

struct GLContextAttrs {
  int redBits = 8;
  int greenBits = 8;
  int blueBits = 8;
  int alphaBits = 8;
  int depthBits = 24;
  int stencilBits = 8;
};

// The iOS GL view (CCEAGLView) stand-in.
class CCEAGLView {
 public:
  static std::shared_ptr<CCEAGLView> viewWithFrame(double x, double y, double width, double height,
                                                   const std::string& pixelFormat,
                                                   const std::string& depthFormat,
                                                   bool preserveBackbuffer, void* sharegroup,
                                                   bool multiSampling, int numberOfSamples);
  double getWidth() const { return width_; }
  double getHeight() const { return height_; }
  const std::string& pixelFormat() const { return pixelFormat_; }
  const std::string& depthFormat() const { return depthFormat_; }
  void setMultipleTouchEnabled(bool on) { multiTouch_ = on; }
  bool isMultipleTouchEnabled() const { return multiTouch_; }

 private:
  double width_ = 0, height_ = 0;
  std::string pixelFormat_, depthFormat_;
  bool multiTouch_ = false;
};

class GLView {
 public:
  virtual ~GLView() = default;
  static void setGLContextAttrs(const GLContextAttrs& attrs);
  static GLContextAttrs getGLContextAttrs();
};

class GLViewImpl : public GLView {
 public:
  static std::shared_ptr<GLViewImpl> createWithEAGLView(std::shared_ptr<CCEAGLView> view);
  // Turns the context attributes into the view's pixel and depth formats.
  static void convertAttrs();
  static const std::string& pixelFormat();  // "RGBA8" for 8-bit colour with alpha
  static const std::string& depthFormat();  // "DEPTH24_STENCIL8" for 24/8

  CCEAGLView* getEAGLView() const { return view_.get(); }

 private:
  std::shared_ptr<CCEAGLView> view_;
};

}  // namespace cocos2d
