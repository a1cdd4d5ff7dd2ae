#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/WavFile.h"
#include "speechd/Decoder.h"
#include "speechd/LocalSpeechd.h"
#include "speechd/SpeechClips.h"
#include "speechd/UserWords.h"

namespace {

using vn::speechd::Decoder;
using vn::speechd::DecoderSettings;
using vn::speechd::ModelPaths;
using vn::testing_support::SpeechClips;

std::vector<std::int16_t> Pcm(const std::filesystem::path& wav) {
  const auto audio = vn::platform::ReadWavMono(wav);
  std::vector<std::int16_t> pcm(audio.samples.size());
  std::transform(audio.samples.begin(), audio.samples.end(), pcm.begin(),
                 [](float x) { return static_cast<std::int16_t>(std::lround(x * 32767)); });
  return pcm;
}

TEST(UserWords, AWordsFileGivesEachSafeWordOnceFavouredWhereverMarked) {
  const std::string text =
      "kwintessa\n"
      "+brennick\r\n"
      "o'hara\n"
      "\n"
      "Capital\n"      // the app writes lower case only
      "rm -rf /\n"     // one word a line
      "'quoted'\n"     // apostrophes only inside a word
      "caf\xc3\xa9\n"  // letters a to z only
      "+\n"            // a mark with no word
      "+kwintessa\n"   // a repeat that is favoured makes the word favoured
      "brennick\n" +   // a plain repeat takes nothing away
      std::string(vn::speechd::kMaxUserWordChars + 1, 'a') +
      "\n" + std::string(vn::speechd::kMaxUserWordChars, 'b');
  const auto words = vn::speechd::ParseUserWords(text);
  ASSERT_EQ(words.size(), 4u);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"kwintessa", true},
      {"brennick", true},
      {"o'hara", false},
      {std::string(vn::speechd::kMaxUserWordChars, 'b'), false}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(words[i].text, expected[i].first) << i;
    EXPECT_EQ(words[i].favoured, expected[i].second) << i;
  }

  std::string many;
  for (size_t i = 0; i < vn::speechd::kMaxUserWords + 10; ++i) {
    std::string word;
    for (size_t n = i + 1; n; n /= 26) word += static_cast<char>('a' + n % 26);
    many += word + "\n";
  }
  EXPECT_EQ(vn::speechd::ParseUserWords(many).size(), vn::speechd::kMaxUserWords);
}

TEST(UserWords, APronunciationIsInTheModelsPhones) {
  EXPECT_EQ(vn::speechd::Pronounce("kwintessa"), "K W IH N T EH S AH");
  EXPECT_EQ(vn::speechd::Pronounce("hello"), "HH AH L OW");
  EXPECT_EQ(vn::speechd::Pronounce("rm -rf"), "");
}

// A name that only the user's notes know is heard where it is said, and the words of the notes
// go into no clip that does not say them.
TEST(UserWords, ANameOfTheNotesIsHeardWhereSaidAndNowhereElse) {
  Decoder::RouteLibraryLog();
  SpeechClips clips;
  const auto model = ModelPaths::EnglishUnder(vn::testing_support::kModelDir);
  DecoderSettings withWords;
  withWords.words = {{"kwintessa", false}, {"brennick", true}, {"dentist", true}};
  Decoder plain(model);
  Decoder decoder(model, withWords);
  EXPECT_EQ(decoder.addedWords(), 2u) << "\"dentist\" is in the dictionary already";

  struct Case {
    const char* name;
    std::filesystem::path wav;
    std::string expected;  // empty: as without the words
  } cases[] = {
      {"a word of a note", clips.Flite("please call kwintessa tomorrow"),
       "please call kwintessa tomorrow"},
      {"a word of a title", clips.Flite("buy a present for brennick"),
       "buy a present for brennick"},
      {"no word of the notes", clips.Flite("please call the dentist"), ""},
      {"a name close to an added one", clips.Flite("a quintessential example"), ""},
  };
  for (const Case& c : cases) {
    const auto pcm = Pcm(c.wav);
    const std::string before = plain.Dictate(pcm, 1).best.transcript;
    const auto heard = decoder.Dictate(pcm, 5);
    const std::string& after = heard.best.transcript;
    if (c.expected.empty()) {
      EXPECT_EQ(after, before) << c.name;
    } else {
      EXPECT_NE(before, c.expected) << c.name << ": the dictionary alone should miss it";
      EXPECT_EQ(after, c.expected) << c.name;
    }
    // The timed words and the alternatives say the added words too, never what stands for them
    // inside the decoder.
    std::string timed;
    for (const auto& w : heard.best.words) timed += (timed.empty() ? "" : " ") + w.word;
    EXPECT_EQ(timed, after) << c.name;
    for (const std::string& text : heard.alternatives)
      for (const char* standIn : {"john", "karen", "("})
        EXPECT_EQ(text.find(standIn), std::string::npos) << c.name << ": " << text;
  }
}

}  // namespace
