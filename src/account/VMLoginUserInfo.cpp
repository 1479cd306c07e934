// Saved-account coding; the keys are those of the former archive file, which must stay readable.
#include "account/VMLoginUserInfo.h"

#include <mutex>

namespace {

// Turns the account list into one keyed archive and back. Writing goes from archiveList through
// the archiver to encodeWithCoder; reading goes from unarchiveList, which registers the class
// first, to initWithCoder, which uses the same keys. An absent text is coded as nil, so it comes
// back absent and not as an empty string.
void encodeText(platform::KeyedArchiver& coder, const std::optional<std::string>& text,
                const char* key) {
  if (text)
    coder.encodeObject(platform::Value(*text), key);
  else
    coder.encodeNil(key);
}

// A value that is missing or not a text gives nothing, and the other fields are still read.
std::optional<std::string> decodeText(platform::KeyedUnarchiver& coder, const char* key) {
  auto v = coder.decodeObjectForKey(key);
  if (v && v->string()) return *v->string();
  return std::nullopt;
}

}  // namespace

void VMLoginUserInfo::encodeWithCoder(platform::KeyedArchiver& coder) const {
  encodeText(coder, uid, "uid");
  encodeText(coder, uname, "uname");
  encodeText(coder, token, "token");
  coder.encodeInteger(time, "time");
}

std::shared_ptr<VMLoginUserInfo> VMLoginUserInfo::initWithCoder(platform::KeyedUnarchiver& coder) {
  auto info = std::make_shared<VMLoginUserInfo>();
  info->uid = decodeText(coder, "uid");
  info->uname = decodeText(coder, "uname");
  info->token = decodeText(coder, "token");
  info->time = coder.decodeIntegerForKey("time");
  return info;
}

void VMLoginUserInfo::registerForUnarchiving() {
  static std::once_flag once;
  // Concurrent first callers wait here until the registration is done, so none of them decodes too
  // early.
  std::call_once(once, [] {
    platform::KeyedUnarchiver::registerClass(
        kClassName, [](platform::KeyedUnarchiver& coder) -> std::shared_ptr<platform::NSCoding> {
          return initWithCoder(coder);
        });
  });
}

std::string VMLoginUserInfo::archiveList(
    const std::vector<std::shared_ptr<VMLoginUserInfo>>& list) {
  // Copies only the pointers, as base class pointers for the archiver; the records stay shared.
  std::vector<std::shared_ptr<platform::NSCoding>> objects(list.begin(), list.end());
  return platform::KeyedArchiver::archivedDataWithRootObject(objects);
}

std::optional<std::vector<std::shared_ptr<VMLoginUserInfo>>> VMLoginUserInfo::unarchiveList(
    const std::string& bytes) {
  registerForUnarchiving();
  auto objects = platform::KeyedUnarchiver::unarchiveCodingArrayWithData(bytes);
  if (!objects) return std::nullopt;
  std::vector<std::shared_ptr<VMLoginUserInfo>> list;
  for (const auto& object : *objects) {
    auto info = std::dynamic_pointer_cast<VMLoginUserInfo>(object);
    // A null element fails the cast too. One bad element rejects the whole list, so callers do not
    // get a partial one.
    if (!info) return std::nullopt;  // another registered class: not our list
    list.push_back(std::move(info));
  }
  return list;
}
