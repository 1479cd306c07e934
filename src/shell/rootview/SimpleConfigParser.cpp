// Anything but a boolean init_cfg.isLandscape leaves the landscape default in place.
#include "shell/rootview/SimpleConfigParser.h"

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "platform/Json.h"

namespace {
std::unique_ptr<SimpleConfigParser>& instance() {
  static std::unique_ptr<SimpleConfigParser> p;
  return p;
}
}  // namespace

SimpleConfigParser* SimpleConfigParser::getInstance() {
  if (!instance()) {
    // The instance is stored before the file is read, so a missing or malformed file is not
    // retried by later calls; the default orientation then stands until destroyInstance.
    instance() = std::make_unique<SimpleConfigParser>();
    instance()->readConfig("");
  }
  return instance().get();
}

// Pointers handed out by getInstance dangle after this.
void SimpleConfigParser::destroyInstance() {
  instance().reset();
}

void SimpleConfigParser::readConfig(const std::string& path) {
  auto* fu = cocos2d::FileUtils::getInstance();
  std::string file = path.empty() ? fu->fullPathForFilename("config.json") : path;
  std::string text = fu->getStringFromFile(file);
  if (text.empty()) return;
  std::string error;
  auto doc = platform::parseJson(text, &error);
  if (!doc) {
    cocos2d::log("read json file %s failed because of %s", file.c_str(), error.c_str());
    return;
  }
  // The document is moved into the member before the lookups, because `cfg` and `flag` point into
  // it.
  document_ = std::move(*doc);
  const platform::Value* cfg = document_.find("init_cfg");
  if (!cfg || !cfg->isDictionary()) return;
  const platform::Value* flag = cfg->find("isLandscape");
  // Without a boolean here the flag keeps its present value, which on a repeated read is the one
  // from the earlier file.
  if (flag && flag->isBool()) isLandscape_ = flag->asBool();
}
