// The packer's two builds, exposed so that tests and fuzzers can hold them against each other.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

int schema_pack_portable(const void* src, int srcsz, void* buffer, int bufsz);
int schema_unpack_portable(const void* src, int srcsz, void* buffer, int bufsz);

// Non-zero when the BMI2 build exists and this processor runs it fast; schema_pack and
// schema_unpack then use it.
int schema_pack_uses_bmi2(void);
int schema_pack_bmi2(const void* src, int srcsz, void* buffer, int bufsz);
int schema_unpack_bmi2(const void* src, int srcsz, void* buffer, int bufsz);

#ifdef __cplusplus
}
#endif
