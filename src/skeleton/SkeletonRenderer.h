// The skeleton node: loads a skeleton with the text or the binary reader, chosen by file name, and
// owns the atlas, the skeleton data and the skeleton made from it. Headless: nothing is drawn.
#pragma once

#include <memory>
#include <string>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonData.h"

namespace sk {

enum class SkeletonReader { None, Json, Binary };

// ".json" anywhere in the name picks the text reader, tested first; then ".skel" anywhere the
// binary one; other names have no reader.
SkeletonReader chooseSkeletonReader(const std::string& skeletonFile);

// Reads the file with the chosen reader at the given scale; null after a log line naming the file.
skSkeletonData* readSkeletonFile(const std::string& skeletonFile, const skAtlas* atlas,
                                 float scale);

class SkeletonRenderer {
 public:
  static std::unique_ptr<SkeletonRenderer> createWithFile(const std::string& skeletonFile,
                                                          const std::string& atlasFile,
                                                          float scale = 1);
  SkeletonRenderer() = default;
  virtual ~SkeletonRenderer();
  SkeletonRenderer(const SkeletonRenderer&) = delete;
  SkeletonRenderer& operator=(const SkeletonRenderer&) = delete;

  // Leaves the node without a skeleton (after a log line) when anything fails; the node's own
  // set-up runs either way.
  void initWithFile(const std::string& skeletonFile, const std::string& atlasFile, float scale = 1);

  skSkeleton* getSkeleton() const { return skeleton_; }
  const skSkeletonData* getSkeletonData() const { return skeletonData_; }
  const skAtlas* getAtlas() const { return atlas_; }
  bool isSetUp() const { return setUp_; }

  // Nothing happens on a node without a skeleton.
  virtual void update(float delta);

 protected:
  virtual void initialize();

 private:
  skAtlas* atlas_ = nullptr;
  skSkeletonData* skeletonData_ = nullptr;
  skSkeleton* skeleton_ = nullptr;
  bool setUp_ = false;
};

// Adds a current animation and its clock; without a skeleton it has no animations to play.
class SkeletonAnimation : public SkeletonRenderer {
 public:
  static std::unique_ptr<SkeletonAnimation> createWithFile(const std::string& skeletonFile,
                                                           const std::string& atlasFile,
                                                           float scale = 1);
  // False when the node has no skeleton or the skeleton has no such animation.
  bool setAnimation(const std::string& name, bool loop);
  const skAnimation* getCurrent() const { return current_; }
  float getTime() const { return time_; }
  void update(float delta) override;

 protected:
  void initialize() override;

 private:
  const skAnimation* current_ = nullptr;
  bool loop_ = false;
  float time_ = 0;
};

}  // namespace sk
