// NSURL's parts as written (host case kept), the texts it refuses, and origins.
#include "platform/NSURL.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

namespace {
using Opt = std::optional<std::string>;
}

TEST(NSURLTest, PartsAsWritten) {
  struct Case {
    std::string text;
    Opt scheme, host;
    std::optional<int> port;
    std::string path;
    Opt query, fragment;
    std::string resourceSpecifier;
  } cases[] = {
      {"https://Login.Example.COM:8443/oauth/loginSDK.aspx?mod=x&token=T?again#frag", "https",
       "Login.Example.COM", 8443, "/oauth/loginSDK.aspx", "mod=x&token=T?again", "frag",
       "//Login.Example.COM:8443/oauth/loginSDK.aspx?mod=x&token=T?again#frag"},
      {"ironmarch://getSDKVersion#%7B%22callbackId%22%3A7%7D", "ironmarch", "getSDKVersion",
       std::nullopt, "", std::nullopt, "%7B%22callbackId%22%3A7%7D",
       "//getSDKVersion#%7B%22callbackId%22%3A7%7D"},
      {"VMIronmarch://option=login&appSchemes=game", "VMIronmarch", "option=login&appSchemes=game",
       std::nullopt, "", std::nullopt, std::nullopt, "//option=login&appSchemes=game"},
      {"vm://pay.example.com/?mod=callbackgame", "vm", "pay.example.com", std::nullopt, "/",
       "mod=callbackgame", std::nullopt, "//pay.example.com/?mod=callbackgame"},
      {"TolvalinkAuthLogin://", "TolvalinkAuthLogin", "", std::nullopt, "", std::nullopt,
       std::nullopt, "//"},
      {"http://u:p@[::1]:80/a%20b?", "http", "::1", 80, "/a%20b", "", std::nullopt,
       "//u:p@[::1]:80/a%20b?"},
      {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com",
       std::nullopt, std::nullopt, "someone@example.com"},
      {"/relative/path?q", std::nullopt, std::nullopt, std::nullopt, "/relative/path", "q",
       std::nullopt, "/relative/path?q"},
      {"http://host:/x#", "http", "host", std::nullopt, "/x", std::nullopt, "", "//host:/x#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = NSURL::URLWithString(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->resourceSpecifier(), c.resourceSpecifier);
  }
  EXPECT_EQ(NSURL::URLWithString("http://u@h/")->user(), Opt("u"));
}

TEST(NSURLTest, TextsThatAreNotURLs) {
  for (const char* text :
       {"http://h/a b", "http://h/{x}", "http://h/\"", "http://h/<", "http://h/a|b", "http://h/\\",
        "http://h/^", "http://h/`", "http://h/é", "http://h/\t", "http://h/%", "http://h/%4",
        "http://h/%zz", "http://h/#a#b", "http://h/[x]", "http://h:port/", "http://h:65536/",
        "http://[::1/", "http://[::1]x/"}) {
    EXPECT_EQ(NSURL::URLWithString(text), std::nullopt) << text;
  }
}

TEST(NSURLTest, Origins) {
  auto u = [](const char* t) { return *NSURL::URLWithString(t); };
  struct Case {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"https://Login.Example.com/sdk2/index.html", "HTTPS://login.example.COM:443/other?x", true},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b#c", true},
      {"http://h/", "http://h:80/", true},
      {"http://h/", "https://h/", false},
      {"http://h:8080/", "http://h:8081/", false},
      {"http://h/", "http://h.evil/", false},
      {"ironmarch://m", "ironmarch://m", false},  // no default port, no origin
      {"ironmarch://m:1", "ironmarch://m:1", true},
      {"/relative", "/relative", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sameOrigin(u(c.a), u(c.b)), c.same) << c.a << " " << c.b;
  }
}
