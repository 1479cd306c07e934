// Skeleton nodes. The reader is chosen in exactly one place, chooseSkeletonReader.
#include "skeleton/SkeletonRenderer.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/skeleton/SkeletonJson.h"
#include "skeleton/SkeletonBinary.h"

namespace sk {

// Loads a skeleton through the reader its file name selects, keeps it for a node, and runs a clock
// for the animation chosen on it. A name such as "a.json.skel" goes to the text reader, because
// ".json" is tested first. initWithFile builds atlas, data and skeleton in that order, each from
// the one before; a failed step leaves the later pointers null, and the updates and setAnimation
// test for that.
SkeletonReader chooseSkeletonReader(const std::string& skeletonFile) {
  if (skeletonFile.find(".json") != std::string::npos) return SkeletonReader::Json;
  if (skeletonFile.find(".skel") != std::string::npos) return SkeletonReader::Binary;
  return SkeletonReader::None;
}

// The reader lives only for this call, and its scale must be set before it reads. The caller owns
// the returned data.
skSkeletonData* readSkeletonFile(const std::string& skeletonFile, const skAtlas* atlas,
                                 float scale) {
  skSkeletonData* data = nullptr;
  switch (chooseSkeletonReader(skeletonFile)) {
    case SkeletonReader::Json: {
      skSkeletonJson* json = skSkeletonJson_create(atlas);
      json->scale = scale;
      data = skSkeletonJson_readSkeletonDataFile(json, skeletonFile.c_str());
      skSkeletonJson_dispose(json);
      break;
    }
    case SkeletonReader::Binary: {
      skSkeletonBinary* binary = skSkeletonBinary_create(atlas);
      binary->scale = scale;
      data = skSkeletonBinary_readSkeletonDataFile(binary, skeletonFile.c_str());
      skSkeletonBinary_dispose(binary);
      break;
    }
    case SkeletonReader::None:
      break;
  }
  if (!data) cocos2d::log("Skeleton could not be loaded from file: %s", skeletonFile.c_str());
  return data;
}

// The node is returned even when loading fails, so callers must check for a skeleton, not for a
// null node.
std::unique_ptr<SkeletonRenderer> SkeletonRenderer::createWithFile(const std::string& skeletonFile,
                                                                   const std::string& atlasFile,
                                                                   float scale) {
  auto node = std::make_unique<SkeletonRenderer>();
  node->initWithFile(skeletonFile, atlasFile, scale);
  return node;
}

SkeletonRenderer::~SkeletonRenderer() {
  // Disposal runs in reverse order of creation, since each object was made from the next one.
  skSkeleton_dispose(skeleton_);
  skSkeletonData_dispose(skeletonData_);
  skAtlas_dispose(atlas_);
}

void SkeletonRenderer::initWithFile(const std::string& skeletonFile, const std::string& atlasFile,
                                    float scale) {
  atlas_ = skAtlas_createFromFile(atlasFile.c_str());
  if (atlas_) {
    skeletonData_ = readSkeletonFile(skeletonFile, atlas_, scale);
  } else {
    cocos2d::log("Error reading atlas file: %s", atlasFile.c_str());
    // readSkeletonFile is not called without an atlas, so its log line is repeated here.
    cocos2d::log("Skeleton could not be loaded from file: %s", skeletonFile.c_str());
  }
  if (skeletonData_) skeleton_ = skSkeleton_create(skeletonData_);
  // Virtual, and called from here and not from a constructor, so a SkeletonAnimation runs its own
  // override.
  initialize();
}

void SkeletonRenderer::initialize() {
  setUp_ = true;
  // Gives the bones valid world transforms before the first update.
  if (skeleton_) skSkeleton_updateWorldTransform(skeleton_);
}

void SkeletonRenderer::update(float) {
  if (skeleton_) skSkeleton_updateWorldTransform(skeleton_);
}

std::unique_ptr<SkeletonAnimation> SkeletonAnimation::createWithFile(
    const std::string& skeletonFile, const std::string& atlasFile, float scale) {
  auto node = std::make_unique<SkeletonAnimation>();
  node->initWithFile(skeletonFile, atlasFile, scale);
  return node;
}

void SkeletonAnimation::initialize() {
  SkeletonRenderer::initialize();
  current_ = nullptr;
  time_ = 0;
}

// A failed call leaves the current animation and its time as they were; naming the current one
// again restarts it.
bool SkeletonAnimation::setAnimation(const std::string& name, bool loop) {
  if (!getSkeletonData()) return false;
  const skAnimation* anim = skSkeletonData_findAnimation(getSkeletonData(), name.c_str());
  if (!anim) return false;
  // Points into the node's own skeleton data, so it stays valid until the node is destroyed.
  current_ = anim;
  loop_ = loop;
  time_ = 0;
  return true;
}

void SkeletonAnimation::update(float delta) {
  SkeletonRenderer::update(delta);
  if (!current_) return;
  time_ += delta;
  // A zero duration must not reach fmod, which would give NaN. With duration 2, a looping time of
  // 2.5 becomes 0.5, while a non-looping one stops at 2.
  if (loop_ && current_->duration > 0) {
    time_ = std::fmod(time_, current_->duration);
  } else if (time_ > current_->duration) {
    time_ = current_->duration;
  }
}

}  // namespace sk
