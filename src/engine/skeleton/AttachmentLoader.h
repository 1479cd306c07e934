// Attachment loaders make the attachments a skeleton reader asks for; the atlas loader fits
// region, mesh and skinned-mesh attachments to their atlas regions.
#pragma once

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Attachment.h"

struct skSkin;
struct skAttachmentLoader;

struct skAttachmentLoaderVtable {
  // Null when the attachment cannot be made (for example when the atlas lacks the region).
  skAttachment* (*newAttachment)(skAttachmentLoader* self, skSkin* skin, skAttachmentType type,
                                 const char* name, const char* path);
  void (*dispose)(skAttachmentLoader* self);
};

struct skAttachmentLoader {
  const skAttachmentLoaderVtable* vtable = nullptr;
};

skAttachment* skAttachmentLoader_newAttachment(skAttachmentLoader* self, skSkin* skin,
                                               skAttachmentType type, const char* name,
                                               const char* path);
// Null is allowed.
void skAttachmentLoader_dispose(skAttachmentLoader* self);

struct skAtlasAttachmentLoader : skAttachmentLoader {
  const skAtlas* atlas = nullptr;
};

// The atlas must outlive the loader.
skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(const skAtlas* atlas);
