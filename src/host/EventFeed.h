// The events feed: plays lifecycle and platform events from a file or standard input, one line
// at a time on the main thread. Each event is a small handler in one table (EventFeed.cpp); a new
// event is a handler function and a row there. A line that could not be played as written says
// so in one line, "gameshell: SOURCE:LINE: WHAT", and counts as a failure of the run.
#pragma once

#include <cstddef>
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

  explicit EventFeed(AppController& controller);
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
  // The line being played could not be played as written: says so with its place, and counts.
  void complain(const std::string& text);
  // How many lines could not be played as written.
  int failures() const { return failures_; }
  // Holds the feed: it plays no further lines until the returned function is called on the main
  // thread (it does nothing once the feed is closed).
  std::function<void()> hold();
  // Holds the feed until a trace line of `kind` whose detail contains `text` has been produced
  // after the line the previous await matched (or since the feed opened), or for at most 10 s of
  // real time.
  void awaitTrace(const std::string& kind, const std::string& text);

 private:
  struct Line {
    size_t number = 0;  // from 1
    std::string text;
    bool overlong = false;  // too long to keep: its text is dropped
  };
  struct Input;
  struct Awaiter;
  void complainAt(size_t line, const std::string& text);
  void schedulePump();
  void pump();
  void handle(std::string line);

  AppController& controller_;
  std::string source_;  // as given; "-" for standard input
  size_t current_ = 0;  // the number of the line being played
  int failures_ = 0;
  std::deque<Line> lines_;
  std::shared_ptr<Input> input_;
  std::shared_ptr<Awaiter> awaiter_;
  int traceObserver_ = 0;
  bool held_ = false;
  bool pumpPosted_ = false;
  // Shared with tasks posted to the run loop, so one that runs after close() does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
