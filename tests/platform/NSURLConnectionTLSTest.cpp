// The HTTP layer over https to a server on 127.0.0.1: trusted only with an added CA file.
#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>

#include "platform/NSURLConnection.h"
#include "platform/Settings.h"
#include "support/LocalHttpServer.h"
#include "support/PlatformReset.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

// Runs a TLS server with a certificate made for the test and fetches from it under three values of
// the tls.caFile setting: unset, the right file and a path that does not exist. The server stays
// the same throughout, so the setting alone decides the outcome.
TEST(NSURLConnectionTLSTest, HttpsNeedsTheAddedCAFile) {
  httpGlobalInit();
  testsupport::resetPlatform(testsupport::Clock::Real);
  testsupport::TempDir dir;
  auto cert = testsupport::makeTestCertificate(dir.path());
  ASSERT_TRUE(cert.ok);
  testsupport::LocalHttpServer https(cert);
  https.server().Get("/secure", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("over tls", "text/plain");
  });
  ASSERT_GT(https.start(), 0);

  // With no CA file set, nothing vouches for the generated certificate, so the first request must
  // fail.
  Settings::shared().clear();
  std::optional<NSError> error;
  auto body = NSURLConnection::sendSynchronousRequest(
      NSURLRequest::requestWithURL(https.url("/secure")), nullptr, &error);
  EXPECT_EQ(body, std::nullopt);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, NSURLErrorServerCertificateUntrusted);

  Settings::shared().set("tls.caFile", cert.cert.string());
  EXPECT_EQ(dataWithContentsOfURL(https.url("/secure")), "over tls");
  EXPECT_EQ(dataWithContentsOfURL("https://localhost:" + std::to_string(https.port()) + "/secure"),
            "over tls");

  // error still holds the first failure here, so the different code shows that this request wrote
  // its own. An unreadable CA file fails the connection instead of being ignored.
  Settings::shared().set("tls.caFile", (dir.path() / "missing.pem").string());
  body = NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(https.url("/secure")),
                                                 nullptr, &error);
  EXPECT_EQ(body, std::nullopt);
  EXPECT_EQ(error->code, NSURLErrorSecureConnectionFailed);
  Settings::shared().clear();
}

}  // namespace
