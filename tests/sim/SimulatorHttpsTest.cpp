// https with a certificate made here.
#include "SimFixture.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

using sim::Site;

namespace {

class SimulatorHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cert_ = testsupport::makeTestCertificate(dir_.path());
    ASSERT_TRUE(cert_.ok);
  }
  testsupport::TempDir dir_;
  testsupport::TestCertificate cert_;
};

TEST_F(SimulatorHttpsTest, EverySiteSpeaksTlsWithTheCertificate) {
  sim::Options o;
  o.certFile = cert_.cert;
  o.keyFile = cert_.key;
  sim::Simulator s(o);
  ASSERT_TRUE(s.start()) << s.error();
  for (Site site : sim::kAllSites) {
    SCOPED_TRACE(std::string(sim::siteName(site)));
    std::string base = s.baseURL(site);
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u);
    httplib::Client trusted(base);
    trusted.set_ca_cert_path(cert_.cert.c_str());
    trusted.enable_server_certificate_verification(true);
    auto res = trusted.Get("/sdk/index.aspx");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    // Without the test CA the certificate is refused.
    httplib::Client untrusted(base);
    untrusted.enable_server_certificate_verification(true);
    auto refused = untrusted.Get("/sdk/index.aspx");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);
  }
  httplib::Client c(s.baseURL(Site::Payment));
  c.set_ca_cert_path(cert_.cert.c_str());
  auto config = c.Post("/sdk/paysdk_callback.aspx", "", "text/plain");
  ASSERT_TRUE(config);
  EXPECT_NE(config->body.find("\"actionurl\":\"https://127.0.0.1:"), std::string::npos);
}

TEST_F(SimulatorHttpsTest, BadCertificateIsReported) {
  sim::Options o;
  o.certFile = dir_ / "missing.pem";
  o.keyFile = cert_.key;
  sim::Simulator s(o);
  EXPECT_FALSE(s.start());
  EXPECT_NE(s.error().find("certificate"), std::string::npos);
}

}  // namespace
