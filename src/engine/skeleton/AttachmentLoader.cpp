// The attachment-loader interface and its atlas-backed implementation.
#include "engine/skeleton/AttachmentLoader.h"

#include "engine/Log.h"
#include "engine/skeleton/MeshAttachment.h"

// Creates attachments through a small vtable interface and supplies the version backed by a
// texture atlas. The two skAttachmentLoader functions forward to the loader's vtable;
// skAtlasAttachmentLoader_create installs the atlas functions there and borrows the atlas. For
// types with an image, the atlas version looks the path up, creates the record and copies the
// region's placement into it. The caller receives the new attachment, or null when the type is
// unknown or the region is absent.
skAttachment* skAttachmentLoader_newAttachment(skAttachmentLoader* self, skSkin* skin,
                                               skAttachmentType type, const char* name,
                                               const char* path) {
  return self->vtable->newAttachment(self, skin, type, name, path);
}

void skAttachmentLoader_dispose(skAttachmentLoader* self) {
  if (self) self->vtable->dispose(self);
}

namespace {

void place(skRegionPlacement* p, const skAtlasRegion* region) {
  // The attachment keeps a pointer to the region itself, so the atlas must outlive the attachments
  // made from it.
  p->rendererObject = const_cast<skAtlasRegion*>(region);
  p->regionU = region->u;
  p->regionV = region->v;
  p->regionU2 = region->u2;
  p->regionV2 = region->v2;
  p->regionRotate = region->rotate;
  p->regionOffsetX = static_cast<float>(region->offsetX);
  p->regionOffsetY = static_cast<float>(region->offsetY);
  p->regionWidth = static_cast<float>(region->width);
  p->regionHeight = static_cast<float>(region->height);
  p->regionOriginalWidth = static_cast<float>(region->originalWidth);
  p->regionOriginalHeight = static_cast<float>(region->originalHeight);
}

skAttachment* atlasNewAttachment(skAttachmentLoader* loader, skSkin*, skAttachmentType type,
                                 const char* name, const char* path) {
  auto* self = static_cast<skAtlasAttachmentLoader*>(loader);
  // Returns before the atlas lookup, because a bounding box has no region; its path is not used.
  if (type == SK_ATTACHMENT_BOUNDING_BOX) return skBoundingBoxAttachment_create(name);
  if (type != SK_ATTACHMENT_REGION && type != SK_ATTACHMENT_MESH &&
      type != SK_ATTACHMENT_SKINNED_MESH) {
    return nullptr;
  }
  const skAtlasRegion* region = skAtlas_findRegion(self->atlas, path);
  if (!region) {
    cocos2d::log("Region not found: %s", path);
    return nullptr;
  }
  switch (type) {
    case SK_ATTACHMENT_REGION: {
      skRegionAttachment* a = skRegionAttachment_create(name);
      place(a, region);
      // Region UVs are final here. The mesh cases set only the placement, as their UVs depend on
      // regionUVs, which the reader fills later.
      skRegionAttachment_setUVs(a, region->u, region->v, region->u2, region->v2, region->rotate);
      return a;
    }
    case SK_ATTACHMENT_MESH: {
      skMeshAttachment* a = skMeshAttachment_create(name);
      place(a, region);
      return a;
    }
    // Only skinned meshes get here, since other types were turned away before the lookup.
    default: {
      skSkinnedMeshAttachment* a = skSkinnedMeshAttachment_create(name);
      place(a, region);
      return a;
    }
  }
}

void atlasDispose(skAttachmentLoader* self) {
  delete static_cast<skAtlasAttachmentLoader*>(self);
}

const skAttachmentLoaderVtable kAtlasVtable = {atlasNewAttachment, atlasDispose};

}  // namespace

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(const skAtlas* atlas) {
  auto* self = new skAtlasAttachmentLoader();
  self->vtable = &kAtlasVtable;
  self->atlas = atlas;
  return self;
}
