/*
 * Checks how speech settings are loaded, merged, validated and located. The loading tests give
 * LoadSpeechSettings the shipped TOML file, a user file and an optional key from the environment,
 * then look at the merged result or at the error text. User files are written into the fixture's
 * temporary directory. The address test loads once and validates the same object again with one
 * field changed, and the last test alters the process environment and puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/SpeechSettings.h"
#include "audio/WavFixture.h"

namespace vn {
namespace {

// Read from the source tree, so a change to the shipped values has to be matched in the
// expectations below.
const std::filesystem::path kDefaults =
    std::filesystem::path(VN_SOURCE_DIR) / "assets" / "config" / "voicenotes.toml";

class SpeechSettingsTest : public ::testing::Test {
 protected:
  std::filesystem::path User(const std::string& text) {
    auto path = dir_.path() / "voicenotes.toml";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // path is handed out. A second call in one test truncates the same file.
    std::ofstream(path) << text;
    return path;
  }
  testing_support::TempDir dir_;
};

TEST_F(SpeechSettingsTest, ShippedDefaultsHoldOneConfigurationAndNoKey) {
  // A user file that does not exist is no error; the shipped values then stand alone.
  const SpeechSettings s = LoadSpeechSettings(kDefaults, dir_.path() / "absent.toml", std::nullopt);
  ASSERT_EQ(s.configs.size(), 1u);
  const Config& c = s.configs[0];
  EXPECT_EQ(c.sampleRate, 16000);
  EXPECT_EQ(c.audioEncoding, AudioEncoding::LINEAR16);
  EXPECT_EQ(c.recognitionType, GoogleNetworkType::SPEECH_RECOGNIZE);
  EXPECT_EQ(c.defaultLanguage, LanguageCode::en_GB);
  EXPECT_EQ(c.maxAlternatives, 1);
  EXPECT_FALSE(c.enabledAndroidCertificateCheck);
  EXPECT_EQ(c.packageName, "com.companyname.appname");
  EXPECT_EQ(s.currentConfigIndex, 0);
  EXPECT_TRUE(s.isUseApiKeyFromSettings);
  EXPECT_FALSE(s.isFullDebugLogIfError);
  EXPECT_EQ(s.apiKey, "");
  EXPECT_EQ(s.baseUrl, "https://speech.googleapis.com");
  EXPECT_EQ(s.requestTimeout, std::chrono::milliseconds(60000));
  EXPECT_TRUE(s.automaticPunctuation);
  EXPECT_TRUE(s.spokenPunctuation);
  EXPECT_EQ(s.detector, VoiceDetector::Threshold);
}

// The user's array takes the place of the shipped one: two entries in, two out, not three. Keys
// that an entry leaves out are still filled, as the sample rate of entry 0 and the package name of
// entry 1 show.
TEST_F(SpeechSettingsTest, UserFileOverridesKeyByKeyAndTheEnvironmentKeyWins) {
  const auto user = User(R"(
[speech]
apiKey = "file-key"
baseUrl = "http://127.0.0.1:8080"
requestTimeoutMs = 300
currentConfigIndex = 1
spokenPunctuation = false
detector = "webrtc"

[[speech.configs]]
defaultLanguage = "de-DE"

[[speech.configs]]
name = "phone"
sampleRate = 8000
recognitionType = "SPEECH_LONGRECOGNIZE"
audioVolumeMultiplier = 2
)");
  // An empty key from the environment counts as none, so the file's key stays.
  const SpeechSettings fromFile = LoadSpeechSettings(kDefaults, user, std::string());
  EXPECT_EQ(fromFile.apiKey, "file-key");
  EXPECT_EQ(fromFile.baseUrl, "http://127.0.0.1:8080");
  EXPECT_EQ(fromFile.requestTimeout, std::chrono::milliseconds(300));
  ASSERT_EQ(fromFile.configs.size(), 2u);
  EXPECT_EQ(fromFile.configs[0].defaultLanguage, LanguageCode::de_DE);
  EXPECT_EQ(fromFile.configs[0].sampleRate, 16000);  // kept from the defaults
  EXPECT_EQ(fromFile.configs[1].name, "phone");
  EXPECT_EQ(fromFile.configs[1].sampleRate, 8000);
  EXPECT_EQ(fromFile.configs[1].recognitionType, GoogleNetworkType::SPEECH_LONGRECOGNIZE);
  EXPECT_FLOAT_EQ(fromFile.configs[1].audioVolumeMultiplier, 2.0f);
  EXPECT_EQ(fromFile.configs[1].packageName, "com.companyname.appname");
  // Index 1 is valid because the user file brings a second entry; with the single shipped entry
  // the same value is rejected in the next test.
  EXPECT_EQ(fromFile.currentConfigIndex, 1);
  EXPECT_TRUE(fromFile.automaticPunctuation);  // kept from the defaults
  EXPECT_FALSE(fromFile.spokenPunctuation);
  EXPECT_EQ(fromFile.detector, VoiceDetector::WebRtc);

  EXPECT_EQ(LoadSpeechSettings(kDefaults, user, std::string("env-key")).apiKey, "env-key");
}

TEST_F(SpeechSettingsTest, BadFilesAreRejectedWithoutShowingTheirValues) {
  struct Case {
    std::string text;
    std::string message;  // a part of the error
  };
  const std::vector<Case> cases = {
      {"[speech]\napiKey = SECRETVALUE\n", ":2:10: not valid TOML"},
      {"[speech]\napikey = \"SECRETVALUE\"\n", "speech.apikey: unknown key"},
      {"[speech]\napiKey = 5\n", "speech.apiKey: expected a string"},
      {"speech = \"SECRETVALUE\"\n", "speech: expected a table"},
      {"[speech]\nconfigs = 1\n", "speech.configs: expected an array of tables"},
      {"[[speech.configs]]\naudioEncoding = \"MP3\"\n",
       "speech.configs[0].audioEncoding: unknown name"},
      {"[[speech.configs]]\ndefaultLanguage = \"xx_XX\"\n", "defaultLanguage: unknown name"},
      {"[[speech.configs]]\nsampleRate = 16000.5\n", "sampleRate: expected an integer"},
      {"[[speech.configs]]\nsampleRate = 4000\n", "sampleRate must be 8000 to 48000"},
      {"[[speech.configs]]\nmaxAlternatives = 31\n", "maxAlternatives must be 0 to 30"},
      {"[[speech.configs]]\naudioVolumeMultiplier = -1\n", "audioVolumeMultiplier must be"},
      {"[[speech.configs]]\nisEnabledProfanityFilter = 1\n", "expected true or false"},
      {"[speech]\ncurrentConfigIndex = 1\n", "currentConfigIndex names no entry"},
      {"[speech]\nrequestTimeoutMs = 0\n", "requestTimeoutMs must be above 0"},
      {"[speech]\ndetector = \"SECRETVALUE\"\n",
       "speech.detector: expected \"threshold\" or \"webrtc\""},
      {"[speech]\nautomaticPunctuation = \"yes\"\n", "expected true or false"},
      {"[speech]\nbaseUrl = \"file:///etc/SECRETVALUE\"\n", "baseUrl must start with https://"},
      // The one reader checks every table of the file, whichever part asks for it.
      {"[speach]\napiKey = \"SECRETVALUE\"\n", "speach: unknown table"},
      {"[share]\ncommand = SECRETVALUE\n", ":2:11: not valid TOML"},
      {"[ads]\nnetwork = \"SECRETVALUE\"\n", "ads.network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The failure below is reached only if nothing is thrown. An exception of an unrelated type
      // passes the handler and fails the test too.
      LoadSpeechSettings(kDefaults, User(c.text), std::nullopt);
      ADD_FAILURE() << "accepted";
    } catch (const SettingsError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
      EXPECT_EQ(message.find("SECRETVALUE"), std::string::npos) << message;
    }
  }
  // Unlike the user file, the defaults file must exist.
  EXPECT_THROW(LoadSpeechSettings(dir_.path() / "missing.toml", "", std::nullopt), SettingsError);
}

TEST_F(SpeechSettingsTest, PlainHttpIsAcceptedOnlyForThisMachine) {
  // The host has to be loopback as a whole: a full four-part address starting with 127, localhost
  // in either case, or the IPv6 loopback. Loopback text that is merely the start of a longer host,
  // a part above 255 and the two-part short form are refused.
  struct Case {
    const char* baseUrl;
    bool accepted;
  } cases[] = {
      {"https://speech.example.com", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.10.20.30/v1", true},
      {"http://localhost", true},
      {"http://LOCALHOST:9/", true},
      {"http://[::1]:8080", true},
      {"http://speech.example.com", false},
      {"http://10.0.0.1:8080", false},
      {"http://127.0.0.1.example.com", false},
      {"http://127.0.0.1@example.com/", false},  // user info, the host is example.com
      {"http://localhost.example.com", false},
      {"http://127.0.0.256", false},
      {"http://127.1", false},
      {"http://[::2]", false},
      {"http://", false},
      {"ftp://127.0.0.1", false},
  };
  SpeechSettings settings = LoadSpeechSettings(kDefaults, "", std::nullopt);
  for (const auto& c : cases) {
    settings.baseUrl = c.baseUrl;
    if (c.accepted) {
      EXPECT_NO_THROW(ValidateSpeechSettings(settings)) << c.baseUrl;
    } else {
      EXPECT_THROW(ValidateSpeechSettings(settings), SpeechSettingsError) << c.baseUrl;
    }
  }
}

TEST(UserSettingsFileTest, FollowsXdgConfigHomeThenHome) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the text getenv points to; afterwards savedXdg only
  // tells whether the variable was set.
  const std::string xdg = savedXdg ? savedXdg : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(UserSettingsFile(), std::filesystem::path("/tmp/cfg/voicenotes/voicenotes.toml"));
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(UserSettingsFile(),
              std::filesystem::path(home) / ".config" / "voicenotes" / "voicenotes.toml");
  }
  // If the variable was not set before, the unsetenv above has already restored that state.
  if (savedXdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
}

}  // namespace
}  // namespace vn
