/*
 * Checks that the Global properties are a thin view of the preference store installed in an
 * engine: they hold no values themselves, so a change made in the store is seen at the next read.
 * Most tests walk kIntKeys, which pairs a key with its getter and setter, and compare what Global
 * says with what the store holds under that key. Without a store, reads give defaults and writes
 * are lost.
 */
#include <gtest/gtest.h>

#include "core/Global.h"
#include "notes/NotesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/SqlitePreferenceStore.h"

namespace vn::test {
namespace {

// Getter and setter of a property are overloads of one name; the member pointer types here pick
// the right one, which is why the table can name the same function twice.
struct IntKey {
  const char* key;
  int (Global::*get)() const;
  void (Global::*set)(int) const;
};

const IntKey kIntKeys[] = {
    {"LANGUAGE", &Global::LANGUAGE, &Global::LANGUAGE},
    {"LANGUAGE_TRUE", &Global::LANGUAGE_TRUE, &Global::LANGUAGE_TRUE},
    {"FIRST_RUN", &Global::FIRST_RUN, &Global::FIRST_RUN},
    {"snd", &Global::snd, &Global::snd},
    {"total_request", &Global::total_request, &Global::total_request},
};

class GlobalTest : public ::testing::Test {
 protected:
  // Declared before the engine, which is given its address and so must not outlive it.
  platform::BehaviourRegistry registry;
  platform::Engine engine{platform::EngineOptions{{}, &registry}};
};

TEST_F(GlobalTest, WithoutStoreGetsGiveDefaultsAndSetsAreDropped) {
  const Global prefs(engine);
  for (const auto& k : kIntKeys) {
    (prefs.*k.set)(5);
    EXPECT_EQ((prefs.*k.get)(), 0) << k.key;
  }
  prefs.AdsLastShowTime("2026-12-22 21:30:00");
  EXPECT_EQ(prefs.AdsLastShowTime(), "");
}

TEST_F(GlobalTest, FreshStoreReadsEveryKeyAsItsDefault) {
  TempDir dir;
  // The store is a new file in an empty folder, so no key has been written yet.
  Global::Install(engine, std::make_shared<platform::SqlitePreferenceStore>(dir / "p.sqlite3"));
  const Global prefs(engine);
  for (const auto& k : kIntKeys) EXPECT_EQ((prefs.*k.get)(), 0) << k.key;
  EXPECT_EQ(prefs.AdsLastShowTime(), "");
}

TEST_F(GlobalTest, EachPropertyReadsAndWritesItsOwnKeyWithoutCaching) {
  TempDir dir;
  auto store = std::make_shared<platform::SqlitePreferenceStore>(dir / "p.sqlite3");
  Global::Install(engine, store);
  const Global prefs(engine);
  // Each key gets a number of its own, 10 to 14, so that a property wired to another one's key
  // would show.
  int value = 10;
  for (const auto& k : kIntKeys) {
    (prefs.*k.set)(value);
    EXPECT_EQ(store->GetInt(k.key, 0), value) << k.key;
    EXPECT_EQ((prefs.*k.get)(), value) << k.key;
    // Written past Global, straight into the store: a value cached by the setter would still read
    // as the old one.
    store->SetInt(k.key, value + 20);
    EXPECT_EQ((prefs.*k.get)(), value + 20) << k.key << " read afresh";
    ++value;
  }
  // No property wrote another one's key.
  value = 10;
  // The direct writes left 30 to 34 in table order; a setter that touched a second key would have
  // broken the row.
  for (const auto& k : kIntKeys) EXPECT_EQ(store->GetInt(k.key, 0), 20 + value++) << k.key;

  prefs.AdsLastShowTime("2026-12-22 21:30:00");
  EXPECT_EQ(store->GetString("AdsLastShowTime", ""), "2026-12-22 21:30:00");
  store->SetString("AdsLastShowTime", "later");
  EXPECT_EQ(prefs.AdsLastShowTime(), "later");
}

// A language number no language has reads as not chosen; the other keys keep any integer.
TEST_F(GlobalTest, LanguageKeysReadANumberOfNoLanguageAsNotChosen) {
  TempDir dir;
  auto store = std::make_shared<platform::SqlitePreferenceStore>(dir / "p.sqlite3");
  Global::Install(engine, store);
  const Global prefs(engine);
  // 44 lies just above 43, the highest number checked to read back as itself; -5 covers the
  // negative side.
  for (int stored : {99, 44, -5}) {
    store->SetInt("LANGUAGE", stored);
    store->SetInt("LANGUAGE_TRUE", stored);
    store->SetInt("total_request", stored);
    EXPECT_EQ(prefs.LANGUAGE(), 0) << stored;
    EXPECT_EQ(prefs.LANGUAGE_TRUE(), 0) << stored;
    EXPECT_EQ(prefs.total_request(), stored);
  }
  store->SetInt("LANGUAGE", 43);
  EXPECT_EQ(prefs.LANGUAGE(), 43);
}

// The store is the engine's: two engines never share one, and a replaced store is the one read.
TEST_F(GlobalTest, EachEngineReadsTheStoreInstalledInIt) {
  // Shares the registry with the first engine, so only the store tells the two apart.
  platform::Engine other{platform::EngineOptions{{}, &registry}};
  auto first = std::make_shared<MemoryPreferenceStore>();
  auto second = std::make_shared<MemoryPreferenceStore>();
  Global::Install(engine, first);
  Global::Install(other, second);
  Global(engine).LANGUAGE(3);
  Global(other).LANGUAGE(7);
  // A new Global is made for each call, so the 3 can only come from the engine's store.
  EXPECT_EQ(Global(engine).LANGUAGE(), 3);
  EXPECT_EQ(Global(other).LANGUAGE(), 7);
  EXPECT_EQ(first->ints["LANGUAGE"], 3);

  auto replacement = std::make_shared<MemoryPreferenceStore>();
  Global::Install(engine, replacement);
  // The replacement is empty, so the 3 kept in the first store must no longer be seen.
  EXPECT_EQ(Global(engine).LANGUAGE(), 0);
  Global(engine).snd(1);
  EXPECT_EQ(replacement->ints["snd"], 1);
  EXPECT_EQ(first->ints.count("snd"), 0u);
}

}  // namespace
}  // namespace vn::test
