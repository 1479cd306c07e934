// Writes the demo bundle's hero.skel and its atlas, hero.atlas.
#include <cstdio>
#include <fstream>
#include <string>

#include "skeleton/SkelWriter.h"

namespace {

// Binary mode keeps the bytes unchanged on platforms that translate line ends. If the open fails,
// the write does nothing and the result is false.
bool write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <demo/res>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  // Indexes 0 to 2 are renamed below, so the sample must hold at least three animations.
  skelw::Skeleton s = skelw::makeSample(6, 2, 3, true);
  s.hash = "demo-hero";
  s.animations[0].name = "idle";
  s.animations[1].name = "walk";
  s.animations[2].name = "attack";
  // A failed first write skips the atlas and gives exit code 1.
  const bool ok = write(dir + "/hero.skel", skelw::writeBinary(s)) &&
                  write(dir + "/hero.atlas", skelw::writeAtlas(s, "hero.png"));
  return ok ? 0 : 1;
}
