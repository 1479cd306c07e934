// The events feed: plays lifecycle and platform events from a file or standard input, one line
// at a time on the main thread. Each event is a small handler in one table (EventFeed.cpp); a new
// event is a handler function and a row there.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

class AppController;

class EventFeed {
 public:
  // A handler gets the feed and the rest of the line after the event name.
  using Handler = void (*)(EventFeed& feed, const std::string& argument);
  struct Event {
    Handler run;
    // The argument is the rest of the line verbatim (less a final CR); otherwise it is trimmed.
    bool verbatim = false;
  };
  // Every event the feed knows, by name.
  static const std::map<std::string, Event>& events();

  EventFeed(AppController& controller, int& exitCode);
  ~EventFeed();  // close()
  EventFeed(const EventFeed&) = delete;
  EventFeed& operator=(const EventFeed&) = delete;

  // Starts playing `source`, a file or "-" for standard input. False with `error` set when the
  // source cannot be read.
  bool open(const std::string& source, std::string* error);
  // Stops reading and playing; after it returns no other thread touches the feed. Idempotent.
  void close();

  // For handlers.
  AppController& controller() { return controller_; }
  void setExitCode(int code) { exitCode_ = code; }
  // Holds the feed: it plays no further lines until the returned function is called on the main
  // thread (it does nothing once the feed is closed).
  std::function<void()> hold();
  // Holds the feed until a trace line of `kind` whose detail contains `text` has been produced
  // after the line the previous await matched (or since the feed opened), or for at most 10 s of
  // real time.
  void awaitTrace(const std::string& kind, const std::string& text);

 private:
  struct Input;
  struct Awaiter;
  void schedulePump();
  void pump();
  void handle(std::string line);

  AppController& controller_;
  int& exitCode_;
  std::deque<std::string> lines_;
  std::shared_ptr<Input> input_;
  std::shared_ptr<Awaiter> awaiter_;
  int traceObserver_ = 0;
  bool held_ = false;
  bool pumpPosted_ = false;
  // Shared with tasks posted to the run loop, so one that runs after close() does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
