// The cookie storage's rules over real HTTP on 127.0.0.1.
#include "platform/NSHTTPCookieStorage.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>

#include "platform/NSURLConnection.h"
#include "support/LocalHttpServer.h"

using namespace platform;

namespace {

// Over real HTTP: the replies' Set-Cookie headers go through the same rules, and what the
// server gets back is what the rules allowed.
TEST(NSHTTPCookieStorageHttpTest, AnAddressKeepsItsCookiesToItself) {
  httpGlobalInit();
  auto& shared = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  shared.deleteAllCookies();
  testsupport::LocalHttpServer http;
  http.server().Get("/set", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "wide=1; Domain=0.1");
    res.set_header("Set-Cookie", "suffix=1; Domain=1");
    res.set_header("Set-Cookie", "own=1; Domain=127.0.0.1");
    res.set_header("Set-Cookie", "plain=1");
    res.set_content("ok", "text/plain");
  });
  http.server().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.get_header_value("Cookie"), "text/plain");
  });
  ASSERT_GT(http.start(), 0);
  std::optional<NSHTTPURLResponse> response;
  std::optional<NSError> error;
  ASSERT_EQ(NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(http.url("/set")),
                                                    &response, &error),
            "ok");
  EXPECT_EQ(NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(http.url("/echo")),
                                                    &response, &error),
            "own=1; plain=1");
  std::string elsewhere = "http://127.5.0.1:" + std::to_string(http.port()) + "/echo";
  EXPECT_EQ(shared.cookieHeaderForURL(elsewhere), std::nullopt);
  shared.deleteAllCookies();
}

}  // namespace
