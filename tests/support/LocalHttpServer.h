// A cpp-httplib server on 127.0.0.1 in its own thread. start() returns only once the server
// loop runs: stopping a server whose loop has not started yet leaves the loop blocked forever.
// Suites that use it link cpp-httplib.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace testsupport {

class LocalHttpServer {
 public:
  ~LocalHttpServer() { stop(); }
  httplib::Server& server() { return server_; }

  // Binds to a free port and starts serving; returns the port (0 on failure).
  int start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return 0;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 10000 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
  }
  void stop() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace testsupport
