// One saved account, coded by key so the whole list can be kept as one keyed archive.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"

class VMLoginUserInfo : public platform::NSCoding {
 public:
  std::optional<std::string> uid;
  std::optional<std::string> uname;
  std::optional<std::string> token;
  int64_t time = 0;  // whole seconds since 1970 when last added

  static constexpr const char* kClassName = "VMLoginUserInfo";
  std::string archiveClassName() const override { return kClassName; }
  void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
  static std::shared_ptr<VMLoginUserInfo> initWithCoder(platform::NSKeyedUnarchiver& coder);
  // Makes the class known to the unarchiver; idempotent.
  static void registerForUnarchiving();

  // The list as one archive, and back; nothing when the bytes are not a list of these records.
  static std::string archiveList(const std::vector<std::shared_ptr<VMLoginUserInfo>>& list);
  static std::optional<std::vector<std::shared_ptr<VMLoginUserInfo>>> unarchiveList(
      const std::string& bytes);
};
