// The binary skeleton reader's agreement with the JSON reader.
#include "skeleton/SkeletonBinary.h"

#include <gtest/gtest.h>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/MeshAttachment.h"
#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonDump.h"
#include "skeleton/SkeletonTestUtil.h"

namespace {

using sktest::DataPtr;
using sktest::readBinary;

// Writes one sample description in both formats, loads each through the same atlas loader and
// compares the text dumps, at every scale in the suite and with and without the nonessential
// fields.
class SkeletonBinaryJsonAgreementTest : public ::testing::TestWithParam<float> {};

// The same description written both ways loads into the same data, UVs included.
TEST_P(SkeletonBinaryJsonAgreementTest, BinaryAndJsonLoadEqualData) {
  const float scale = GetParam();
  for (bool nonessential : {false, true}) {
    skelw::Skeleton s = skelw::makeSample(12, 4, 3, nonessential);
    std::string atlasText = skelw::writeAtlas(s);
    skAtlas* atlas = skAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()));
    skAtlasAttachmentLoader* loader = skAtlasAttachmentLoader_create(atlas);
    DataPtr bin = readBinary(skelw::writeBinary(s), scale, loader);
    DataPtr json = sktest::readJson(skelw::writeJson(s), scale, loader);
    ASSERT_TRUE(bin && json);
    const std::string dump = dumpSkeletonData(bin.get());
    EXPECT_EQ(dump, dumpSkeletonData(json.get()));
    auto* mesh = static_cast<skMeshAttachment*>(skSkin_getAttachment(json->defaultSkin, 2, "att2"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->uvCount, 8);
    // Two readers that both left the coordinates at zero would still agree, so the dump alone is
    // not enough.
    EXPECT_NE(mesh->uvs, std::vector<float>(8, 0.0f));
    // bin and json are released at the end of the iteration, after the loader and atlas, so
    // freeing skeleton data must not reach back into either.
    skAttachmentLoader_dispose(loader);
    skAtlas_dispose(atlas);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, SkeletonBinaryJsonAgreementTest, ::testing::Values(1.0f, 0.5f));

}  // namespace
