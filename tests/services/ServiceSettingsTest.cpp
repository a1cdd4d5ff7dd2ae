/*
 * Applies TOML text to a ServiceSettings and checks which values are taken and which are refused.
 * The text is passed in directly, and the name given with it serves to label errors. Applying
 * works on top of what the settings already hold, so several texts can be layered one after
 * another. A refused value throws a ServiceSettingsError that names the file label and the dotted
 * key.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/ServiceSettings.h"

namespace vn {
namespace {

TEST(ServiceSettingsTest, ValuesAreReadOverTheDefaults) {
  ServiceSettings s;
  ApplyServiceSettings(s, R"(
[ads]
network = "none"
appId = "ca-app-pub-1234567890123456~1234567890"
adUnitId = "ca-app-pub-1234567890123456/0987654321"
loadSeconds = 2
[analytics]
endpoint = "https://collect.example.org/v1/lines"
)",
                       "user.toml");
  EXPECT_EQ(s.ads.network, "none");
  EXPECT_EQ(s.ads.appId, "ca-app-pub-1234567890123456~1234567890");
  EXPECT_EQ(s.ads.adUnitId, "ca-app-pub-1234567890123456/0987654321");
  // The text has the integer 2, which is accepted for this fractional field.
  EXPECT_EQ(s.ads.loadSeconds, 2.0);
  EXPECT_EQ(s.analytics.endpoint, "https://collect.example.org/v1/lines");
  ApplyServiceSettings(s, "[ads]\nloadSeconds = 0.5\n", "more.toml");
  EXPECT_EQ(s.ads.network, "none") << "keys a file lacks keep their value";
}

TEST(ServiceSettingsTest, BadValuesNameTheFileAndKey) {
  // The two kinds of id differ in their separator, "~" for the app and "/" for the ad unit, and a
  // wrong separator, a short number or a missing prefix is refused. NaN needs its own case because
  // it is not below zero in a comparison. A host that merely begins with "localhost" is not this
  // machine.
  const struct {
    const char* toml;
    // Only a part of the error text, so the wording after it may change freely.
    const char* message;
  } cases[] = {
      {"[ads]\nnetwork = \"other\"", "user.toml: ads.network"},
      {"[ads]\nappId = \"ca-app-pub-123~1234567890\"", "user.toml: ads.appId"},
      {"[ads]\nappId = \"ca-app-pub-1234567890123456/1234567890\"", "user.toml: ads.appId"},
      {"[ads]\nadUnitId = \"ca-app-pub-1234567890123456/12345\"", "user.toml: ads.adUnitId"},
      {"[ads]\nadUnitId = \"1234567890123456/1234567890\"", "user.toml: ads.adUnitId"},
      {"[ads]\nloadSeconds = -1", "user.toml: ads.loadSeconds"},
      {"[ads]\nloadSeconds = nan", "user.toml: ads.loadSeconds"},
      {"[ads]\nloadSecs = 1", "user.toml: ads.loadSecs: unknown key"},
      {"ads = 3", "user.toml: ads: expected a table"},
      {"[analytics]\nendpoint = \"http://collect.example.org\"", "user.toml: analytics.endpoint"},
      {"[analytics]\nendpoint = \"http://localhost.example.org\"", "user.toml: analytics.endpoint"},
      {"[analytics]\nendpoint = 5", "user.toml: analytics.endpoint: expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toml);
    ServiceSettings s;
    try {
      ApplyServiceSettings(s, c.toml, "user.toml");
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "accepted";
    } catch (const ServiceSettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ServiceSettingsTest, PlainHttpOnlyToThisMachine) {
  // Covers IPv4, the host name and bracketed IPv6, with and without a port or path.
  for (const char* url :
       {"http://127.0.0.1:8080/lines", "http://localhost/lines", "http://[::1]"}) {
    ServiceSettings s;
    EXPECT_NO_THROW(ApplyServiceSettings(s, std::string("[analytics]\nendpoint = \"") + url + "\"",
                                         "user.toml"))
        << url;
  }
}

}  // namespace
}  // namespace vn
