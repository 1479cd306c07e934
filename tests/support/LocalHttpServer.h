// A cpp-httplib server on 127.0.0.1 in its own thread, over http or (given a certificate) https.
// start() returns only once the server loop runs: stopping a server whose loop has not started
// yet leaves the loop blocked forever. Suites that use it link cpp-httplib.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/TestSupport.h"

namespace testsupport {

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl tool in `dir`.
struct TestCertificate {
  std::filesystem::path cert;  // PEM; also the CA file that trusts it
  std::filesystem::path key;
  bool ok = false;
};
inline TestCertificate makeTestCertificate(const std::filesystem::path& dir) {
  TestCertificate c{dir / "cert.pem", dir / "key.pem", false};
  ProcessResult r = runProcess(
      "/usr/bin/openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                           "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
                           "-keyout", c.key.string(), "-out", c.cert.string()});
  c.ok = r.exitCode == 0 && std::filesystem::exists(c.cert);
  return c;
}

class LocalHttpServer {
 public:
  LocalHttpServer() : server_(std::make_unique<httplib::Server>()) {}
  // An https server presenting `cert`.
  explicit LocalHttpServer(const TestCertificate& cert)
      : server_(std::make_unique<httplib::SSLServer>(cert.cert.c_str(), cert.key.c_str())),
        scheme_("https") {}
  ~LocalHttpServer() { stop(); }
  httplib::Server& server() { return *server_; }

  // Binds to a free port and starts serving; returns the port (0 on failure).
  int start() {
    if (!server_->is_valid()) return 0;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return 0;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 10000 && !server_->is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
  }
  void stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  int port_ = 0;
  std::thread thread_;
};

}  // namespace testsupport
