// NSNotificationCenter stand-in: observers register for a name (and optionally a sender) with a
// callback; posting calls them on the posting thread, or on the main queue when asked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace platform {

struct Notification {
  std::string name;
  const void* object = nullptr;  // the sender, compared by address only
  Value userInfo;
};

class NSNotificationCenter {
 public:
  using Token = uint64_t;
  using Callback = std::function<void(const Notification&)>;
  enum class Queue { PostingThread, Main };

  static NSNotificationCenter& defaultCenter();

  // addObserver:selector:name:object: — `observer` (any address, may be null) lets
  // removeObserver(observer, ...) find the registration. An empty name or a null object matches
  // every name / every sender.
  Token addObserver(const void* observer, const std::string& name, const void* object,
                    Callback callback);
  // addObserverForName:object:queue:usingBlock:.
  Token addObserverForName(const std::string& name, const void* object, Queue queue,
                           Callback callback);
  void removeObserver(Token token);
  // removeObserver:name:object: — an empty name / null object removes for all of them.
  void removeObserver(const void* observer, const std::string& name = {},
                      const void* object = nullptr);

  // Calls each matching observer registered at the time of posting, in registration order;
  // one removed meanwhile is skipped. Callbacks may post, add and remove.
  void postNotification(const Notification& notification);
  void postNotificationName(const std::string& name, const void* object = nullptr,
                            Value userInfo = {});

  size_t observerCount() const;
  void reset();  // drops every observer (tests)

 private:
  struct Entry {
    Token token;
    const void* observer;
    std::string name;
    const void* object;
    Queue queue;
    std::shared_ptr<Callback> callback;
    std::shared_ptr<std::atomic<bool>> alive;
  };
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace platform
