// Saved-account coding; the keys are those of the former archive file, which must stay readable.
#include "account/VMLoginUserInfo.h"

#include <mutex>

namespace {

void encodeText(platform::NSKeyedArchiver& coder, const std::optional<std::string>& text,
                const char* key) {
  if (text)
    coder.encodeObject(platform::Value(*text), key);
  else
    coder.encodeNil(key);
}

std::optional<std::string> decodeText(platform::NSKeyedUnarchiver& coder, const char* key) {
  auto v = coder.decodeObjectForKey(key);
  if (v && v->string()) return *v->string();
  return std::nullopt;
}

}  // namespace

void VMLoginUserInfo::encodeWithCoder(platform::NSKeyedArchiver& coder) const {
  encodeText(coder, uid, "uid");
  encodeText(coder, uname, "uname");
  encodeText(coder, token, "token");
  coder.encodeInteger(time, "time");
}

std::shared_ptr<VMLoginUserInfo> VMLoginUserInfo::initWithCoder(
    platform::NSKeyedUnarchiver& coder) {
  auto info = std::make_shared<VMLoginUserInfo>();
  info->uid = decodeText(coder, "uid");
  info->uname = decodeText(coder, "uname");
  info->token = decodeText(coder, "token");
  info->time = coder.decodeIntegerForKey("time");
  return info;
}

void VMLoginUserInfo::registerForUnarchiving() {
  static std::once_flag once;
  std::call_once(once, [] {
    platform::NSKeyedUnarchiver::registerClass(
        kClassName, [](platform::NSKeyedUnarchiver& coder) -> std::shared_ptr<platform::NSCoding> {
          return initWithCoder(coder);
        });
  });
}

std::string VMLoginUserInfo::archiveList(
    const std::vector<std::shared_ptr<VMLoginUserInfo>>& list) {
  std::vector<std::shared_ptr<platform::NSCoding>> objects(list.begin(), list.end());
  return platform::NSKeyedArchiver::archivedDataWithRootObject(objects);
}

std::optional<std::vector<std::shared_ptr<VMLoginUserInfo>>> VMLoginUserInfo::unarchiveList(
    const std::string& bytes) {
  registerForUnarchiving();
  auto objects = platform::NSKeyedUnarchiver::unarchiveCodingArrayWithData(bytes);
  if (!objects) return std::nullopt;
  std::vector<std::shared_ptr<VMLoginUserInfo>> list;
  for (const auto& object : *objects) {
    auto info = std::dynamic_pointer_cast<VMLoginUserInfo>(object);
    if (!info) return std::nullopt;  // another registered class: not our list
    list.push_back(std::move(info));
  }
  return list;
}
