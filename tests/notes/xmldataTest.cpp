/*
 * Runs the xmldata component in a real engine on a scratch folder and follows the notes file
 * through first run, saving, loading, failing and retrying. NotesScene wires up the preferences,
 * the language table and the component; the tests change ndata, call SaveXML or btnLoadXML, and
 * compare the file, the log and the reported state. Saves may end after the call that starts them,
 * so the scene's helpers call WaitForSaves before they look. A rule behind many tests is that a
 * file which could not be loaded is not written over. Conditions that would spoil the whole
 * process, such as a memory limit or a failing fsync, are set up in death-test children.
 */
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <sys/resource.h>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "NotesTestSupport.h"
#include "core/Global.h"
#include "core/Register.h"
#include "core/lng.h"
#include "notes/NotesXmlReader.h"
#include "notes/NotesXmlWriter.h"
#include "notes/Register.h"
#include "notes/xmldata.h"
#include "platform/engine/Engine.h"
#include "platform/files/DataFolder.h"

namespace vn::test {
namespace {

// Built once on first use and shared by all scenes. The engines get a pointer to it, so it is
// static and outlives each of them.
platform::BehaviourRegistry& Registry() {
  static platform::BehaviourRegistry registry = [] {
    platform::BehaviourRegistry r;
    RegisterCoreBehaviours(r);
    RegisterNotesBehaviours(r);
    return r;
  }();
  return registry;
}

// The notes scene's two components on a scratch data folder, with preferences in memory.
struct NotesScene {
  // The data folder has to be in the services before prevStart runs, because prevStart takes the
  // file location from there. Passing false leaves the service out, for the case where there is
  // nowhere to save.
  explicit NotesScene(bool withDataFolder = true) {
    if (withDataFolder) engine.services().Set(std::make_shared<platform::DataFolder>(dir.path()));
    Global::Install(engine, prefs);
    root = engine.CreateRoot("xmldata");
    table = &engine.AddBehaviour<lng>(*root, "lng");
    xml = &engine.AddBehaviour<xmldata>(*root, "xmldata");
    xml->prevStart();
  }

  // A second component, as after a relaunch, that loads the file.
  NotesData Reload() {
    // Without this wait the second component could read the file before the first one's pending
    // save has reached it.
    xml->WaitForSaves();
    auto& other = engine.AddBehaviour<xmldata>(*engine.CreateRoot("again"), "xmldata");
    other.prevStart();
    other.btnLoadXML();
    other.WaitForSaves();
    return other.ndata;
  }
  std::filesystem::path file() const { return dir / "SaveData.xml"; }
  // The file and the log once the saves handed over so far have ended.
  std::string FileBytes() {
    xml->WaitForSaves();
    return Bytes(file());
  }
  const std::vector<std::string>& log() {
    xml->WaitForSaves();
    return engine.log().all();
  }
  bool Logged(const std::string& start) {
    // Searching backwards from position 0 can only match at the very start of a line, so text
    // further inside a line does not count.
    for (const auto& line : log())
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

  // Declared first and so destroyed last: the folder is still there while the engine and its
  // components are taken down.
  TempDir dir;
  platform::Engine engine{platform::EngineOptions{{}, &Registry()}};
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  platform::GameObject* root = nullptr;
  lng* table = nullptr;
  xmldata* xml = nullptr;
};

// A death test's child ends with _Exit, which runs no destructor: it removes its folder itself,
// or every run would leave the folder and its notes file behind.
[[noreturn]] void ExitRemoving(const TempDir& dir, int code) {
  std::error_code ignored;
  // The error_code overload does not throw on a file system error, so the exit code below is still
  // delivered when the removal fails.
  std::filesystem::remove_all(dir.path(), ignored);
  std::_Exit(code);
}

TEST(xmldata, PrevStartPointsAtTheDataFolderAndClearsTheRecords) {
  NotesScene s;
  // Values that a second prevStart has to undo: one category and a different file name.
  s.xml->ndata._Cat = CategoryList({{}});
  s.xml->_FileName = "other";
  s.xml->prevStart();
  EXPECT_EQ(s.xml->_FileLocation, s.dir.path().string());
  EXPECT_EQ(s.xml->_FileName, "SaveData");
  EXPECT_EQ(s.xml->ndata._Cat, nullptr);
}

TEST(xmldata, FirstRunWritesTheDefaultFileByteForByte) {
  NotesScene s;
  s.prefs->ints["LANGUAGE"] = 2;
  // Items 12 and 13 name the two categories. Then come pairs of short and full text: 14 to 17 for
  // the two notes of the first category, 18 and 19 for the one note of the second. The texts hold
  // markup characters, quotes and both kinds of line end to exercise the escaping.
  const std::pair<int, const char*> cells[] = {{12, "Poems"},    {13, "Jots"},     {14, "T1"},
                                               {15, "a & b\nc"}, {16, "T2"},       {17, "<p>"},
                                               {18, "T3"},       {19, "\"x\"\r\n"}};
  for (auto [item, text] : cells) s.table->L.Set(2, 3, item, text);
  s.xml->onStart();

  // The file starts with a byte order mark and has no indentation. In text only &, < and > are
  // escaped; quotes and line ends, "\r\n" included, are written as they are.
  const std::string golden =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><NotesData "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><_Cat>"
      "<Category><menu>0</menu><color>3</color><name>Poems</name><_Note>"
      "<Notes><menu>0</menu><color>2</color><shorttext>T1</shorttext>"
      "<fulltext>a &amp; b\nc</fulltext></Notes>"
      "<Notes><menu>0</menu><color>3</color><shorttext>T2</shorttext>"
      "<fulltext>&lt;p&gt;</fulltext></Notes></_Note></Category>"
      "<Category><menu>0</menu><color>4</color><name>Jots</name><_Note>"
      "<Notes><menu>0</menu><color>4</color><shorttext>T3</shorttext>"
      "<fulltext>\"x\"\r\n</fulltext></Notes></_Note></Category></_Cat></NotesData>";
  EXPECT_EQ(s.FileBytes(), golden);
  EXPECT_EQ(s.xml->L, s.table);
  EXPECT_EQ(s.log().back(), "file saved");
}

TEST(xmldata, DefaultContentIsRussianForLanguageOneAndEnglishOtherwise) {
  for (int language : {1, 2, 3, 43}) {
    NotesScene s;
    FillLanguageTable(s.table->L);
    s.prefs->ints["LANGUAGE"] = language;
    s.xml->onStart();
    // Only language 1 has a row of its own here; 3 and 43 fall back to row 2 just as 2 itself
    // does.
    const int r = language == 1 ? 1 : 2;
    auto w = [&](int item) { return s.table->L.w(r, 3, item); };
    NotesData expected{CategoryList({
        {0, 3, w(12), NoteList({{0, 2, w(14), w(15)}, {0, 3, w(16), w(17)}})},
        {0, 4, w(13), NoteList({{0, 4, w(18), w(19)}})},
    })};
    EXPECT_EQ(ReadNotesXml(s.FileBytes()), expected) << "language " << language;
    // The expected records come from the same table as the file, so a literal name is needed to
    // prove that the row holds the right language.
    EXPECT_EQ((*expected._Cat)[0].name, language == 1 ? "Любимые стихи" : "Favorite poems");
  }
}

TEST(xmldata, SavesIdenticallyAndLoadsWhatWasSaved) {
  NotesScene s;
  s.xml->ndata = MixedRecords();
  s.xml->SaveXML();
  const std::string first = s.FileBytes();
  s.xml->SaveXML();
  EXPECT_EQ(s.FileBytes(), first);
  // The component's file is exactly what the writer makes of the records, with nothing added on
  // the way.
  EXPECT_EQ(first, WriteNotesXml(MixedRecords()));

  EXPECT_EQ(s.Reload(), MixedRecords());
  // No temporary file is left; the merge base is kept beside the notes.
  s.xml->WaitForSaves();
  EXPECT_EQ(s.dir.Names(), (std::set<std::string>{"SaveData.xml", ".SaveData.base.xml"}));
}

TEST(xmldata, LoadKeepsTheFileTextWithoutByteOrderMark) {
  NotesScene s;
  Put(s.file(), "\xEF\xBB\xBF<NotesData><_Cat /></NotesData>");
  // LoadXML only fetches the text, returning it and keeping the same in _data, both without the
  // three bytes of the mark.
  EXPECT_EQ(s.xml->LoadXML(), "<NotesData><_Cat /></NotesData>");
  EXPECT_EQ(s.xml->_data, "<NotesData><_Cat /></NotesData>");
}

TEST(xmldata, CopiesOfTheRecordsShareTheCategoryArray) {
  NotesScene s;
  s.xml->ndata._Cat = CategoryList({});
  // Copying NotesData copies the pointer to the categories and not the array, so what is added
  // through this copy appears in the component's next save.
  NotesData controller = s.xml->ndata;
  controller._Cat->push_back({0, 1, "new", nullptr});
  s.xml->SaveXML();
  EXPECT_EQ(s.Reload(), NotesData{CategoryList({{0, 1, "new", nullptr}})});
}

TEST(xmldata, EmptyFileLoadsNothing) {
  // A file holding only a byte order mark counts as empty too. Unlike a damaged file, which gives
  // an empty list, an empty one leaves _Cat null.
  for (const std::string& bytes : {std::string(), std::string("\xEF\xBB\xBF")}) {
    NotesScene s;
    Put(s.file(), bytes);
    s.xml->btnLoadXML();
    EXPECT_EQ(s.xml->ndata._Cat, nullptr);
    EXPECT_EQ(s.log().back(), "can't deserialize");
    EXPECT_EQ(s.FileBytes(), bytes);
    EXPECT_EQ(s.dir.Names(), std::set<std::string>{"SaveData.xml"});
  }
}

// Whatever keeps a file from loading, it stays byte for byte and nothing is saved over it.
TEST(xmldata, UnloadableFileIsNeverSavedOverAndTheRunSaysWhy) {
  // Each case creates something at the notes file's path. They are functions because a folder or a
  // link to a device cannot be described by bytes.
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"not closed", [](const auto& file) { Put(file, "<NotesData><_Cat>"); }},
      {"another root", [](const auto& file) { Put(file, "<Other />"); }},
      {"not an integer",
       [](const auto& file) {
         Put(file, "<NotesData><_Cat><Category><menu>x</menu></Category></_Cat></NotesData>");
       }},
      {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }},
      {"endless", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NotesScene s;
    c.make(s.file());
    const auto before = s.dir.Names();
    // The check follows links, so the link to /dev/zero is not a regular file and is not read
    // here, which would never end. For that case and the folder, the list of names is compared
    // instead.
    const std::string bytes = std::filesystem::is_regular_file(s.file()) ? Bytes(s.file()) : "";
    EXPECT_FALSE(s.xml->btnLoadXML());
    // The list is empty but not null, so the user can go on adding records although they will not
    // be saved to this file.
    ASSERT_NE(s.xml->ndata._Cat, nullptr);
    EXPECT_TRUE(s.xml->ndata._Cat->empty());
    EXPECT_TRUE(s.Logged("can't load SaveData.xml: ")) << s.log().back();
    EXPECT_NE(s.xml->ReadOnlyReason().find("SaveData.xml could not be loaded"), std::string::npos);
    // Being read-only is not a failed save yet. SaveFailure takes over the read-only reason once a
    // save has been refused, as checked further down.
    EXPECT_EQ(s.xml->SaveFailure(), "");

    s.xml->ndata._Cat->push_back({0, 1, "after", nullptr});
    s.xml->SaveXML();
    s.xml->RetrySave();
    // These 200 seconds of engine time are well past the longest retry delay of a minute, so a
    // retry scheduled by mistake would have run.
    for (int frame = 0; frame < 200; ++frame) s.engine.RunFrame(1.0f);
    EXPECT_EQ(s.xml->SaveFailure(), s.xml->ReadOnlyReason());
    EXPECT_EQ(s.dir.Names(), before);
    if (!bytes.empty()) {
      EXPECT_EQ(s.FileBytes(), bytes);
    }
    EXPECT_FALSE(s.Logged("file saved"));
  }
}

// The sanitizers reserve terabytes of address space, so a limit on it cannot work under them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The two conditions are
// nested because a compiler without __has_feature could not parse its use with an argument on the
// same line.
constexpr bool kAddressSpaceLimitWorks = false;
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif
#else
constexpr bool kAddressSpaceLimitWorks = true;
#endif

// The first number in statm is the process's total virtual size in pages, the quantity that
// RLIMIT_AS bounds. With 4096-byte pages, 2560 pages give 10485760 bytes.
rlim_t AddressSpaceInUse() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE));
}

// In a child: loads the file with only `spare` bytes of address space to spare, then (with the
// limit lifted) edits and saves. 0 when the load failed, the run went read-only and the file
// stayed as it was.
int LoadUnderMemoryLimit(NotesScene& s, rlim_t spare) {
  // Read before the limit is set, since this copy needs memory of its own.
  const std::string before = Bytes(s.file());
  rlimit bound{AddressSpaceInUse() + spare, RLIM_INFINITY};
  if (::setrlimit(RLIMIT_AS, &bound) != 0) return 3;
  const bool loaded = s.xml->btnLoadXML();
  // Only the soft limit was lowered, so the process may raise it again. The edit, the save and the
  // checks below need memory that the load was denied.
  bound.rlim_cur = RLIM_INFINITY;
  ::setrlimit(RLIMIT_AS, &bound);
  if (loaded) return 4;
  if (s.xml->ReadOnlyReason().find("out of memory") == std::string::npos) return 5;
  s.xml->ndata._Cat->push_back({0, 1, "new", nullptr});
  s.xml->SaveXML();
  return Bytes(s.file()) == before && s.dir.Names().size() == 1 ? 0 : 6;
}

TEST(xmldata, MemoryRunningOutWhileLoadingKeepsTheFile) {
  if (!kAddressSpaceLimitWorks) GTEST_SKIP() << "a sanitizer owns the address space";
  // A child of its own, whose heap holds no memory freed by earlier tests that a load could use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In this style the child is the test program started afresh, which runs the test from its top.
  // It therefore builds a scene, folder and file of its own, and has to remove that folder itself.
  NotesScene s;
  NotesData many;
  many._Cat = CategoryList({{0, 1, "many", NoteList({})}});
  // Each note takes at least 99 bytes in the file, so the whole is more than 9 MB, far above the 1
  // MiB spared in the first round.
  for (int i = 0; i < 100000; ++i)
    many._Cat->front()._Note->push_back({0, i % 5, "note " + std::to_string(i), "text"});
  const std::string bytes = WriteNotesXml(many);
  Put(s.file(), bytes);
  // Too little for the file's bytes, then enough for them but not for the records.
  for (rlim_t spare : {rlim_t{1} << 20, static_cast<rlim_t>(bytes.size()) + (rlim_t{1} << 20)}) {
    SCOPED_TRACE(spare);
    EXPECT_EXIT(
        {
          const int code = LoadUnderMemoryLimit(s, spare);
          std::fprintf(stderr, "ended with %d\n", code);
          ExitRemoving(s.dir, code);
        },
        ::testing::ExitedWithCode(0), "ended with 0");
  }
}

TEST(xmldata, MissingFileStartsEmptyWithoutCrashing) {
  NotesScene missing;
  // A missing file gives an empty list, not a null one, and loading alone creates nothing in the
  // folder.
  missing.xml->btnLoadXML();
  ASSERT_NE(missing.xml->ndata._Cat, nullptr);
  EXPECT_TRUE(missing.xml->ndata._Cat->empty());
  EXPECT_TRUE(missing.Logged("can't load SaveData.xml: the file is missing"));
  EXPECT_TRUE(missing.dir.Names().empty());
}

TEST(xmldata, FailedSaveIsLoggedAsSuch) {
  NotesScene s;
  // A folder under the notes file's name makes each save fail until it is removed.
  std::filesystem::create_directory(s.file());
  s.xml->ndata._Cat = CategoryList({});
  s.xml->SaveXML();
  EXPECT_TRUE(s.Logged("can't save SaveData.xml: ")) << s.log().back();
  EXPECT_FALSE(s.Logged("file saved"));
  EXPECT_TRUE(std::filesystem::is_directory(s.file()));
}

// A failed save is retried 1 s later, then after twice as long each time up to a minute; the
// retry writes the latest records, and the failure is over once one succeeds.
TEST(xmldata, FailedSaveIsRetriedWithBackoffUntilItSucceeds) {
  NotesScene s;
  std::filesystem::create_directory(s.file());
  s.xml->ndata._Cat = CategoryList({{0, 1, "first", nullptr}});
  s.xml->SaveXML();
  s.xml->WaitForSaves();
  EXPECT_NE(s.xml->SaveFailure(), "");
  // This save fails as well; the retries must carry these records and not the ones from the first
  // failure.
  s.xml->ndata._Cat = CategoryList({{0, 2, "latest", nullptr}});
  s.xml->SaveXML();

  std::vector<float> failedAt;
  size_t failures = 0;
  const float step = 0.25f;
  while (s.engine.time().time < 300.0f) {
    s.engine.RunFrame(step);
    // Waiting in each frame makes a retry's failure appear in the log in the frame that started
    // it, so engine time can be used to measure the delays.
    s.xml->WaitForSaves();
    size_t now = 0;
    for (const auto& line : s.engine.log().all()) now += line.rfind("can't save", 0) == 0;
    // The failures from before the loop are all noticed in its first frame and give one entry,
    // from which the first delay is measured. This is one reason for the tolerance of two steps.
    if (now > failures) failedAt.push_back(s.engine.time().time);
    failures = now;
  }
  ASSERT_GE(failedAt.size(), 9u);
  // Eight delays need nine entries. Together they last 183 seconds, which fits in the 300 seconds
  // run above.
  const float expected[] = {1, 2, 4, 8, 16, 32, 60, 60};
  for (size_t i = 0; i < std::size(expected); ++i)
    EXPECT_NEAR(failedAt[i + 1] - failedAt[i], expected[i], 2 * step) << "retry " << i + 1;

  std::filesystem::remove(s.file());
  // RetrySave tries at once, without waiting for the rest of a delay that may be up to a minute
  // long.
  s.xml->RetrySave();
  s.xml->WaitForSaves();
  EXPECT_EQ(s.xml->SaveFailure(), "");
  EXPECT_EQ(s.Reload()._Cat->front().name, "latest");
  // A retry would add a line to the log, so an unchanged count over the next 100 seconds proves
  // that none is scheduled.
  const size_t saves = s.engine.log().all().size();
  for (int frame = 0; frame < 100; ++frame) s.engine.RunFrame(1.0f);
  s.xml->WaitForSaves();
  EXPECT_EQ(s.engine.log().all().size(), saves) << "no retries after a success";
}

TEST(xmldata, SaveCopyToWritesTheRecordsElsewhereAndLeavesTheNotesFile) {
  NotesScene s;
  // Another root element makes the file unloadable, so normal saves are refused. A copy to another
  // path must still work, as it is how the user keeps new records.
  Put(s.file(), "<Other />");
  s.xml->btnLoadXML();
  s.xml->ndata._Cat->push_back({0, 1, "kept elsewhere", nullptr});
  ASSERT_TRUE(s.xml->SaveCopyTo(s.dir / "copy.xml").ok);
  EXPECT_EQ(Bytes(s.dir / "copy.xml"), WriteNotesXml(s.xml->ndata));
  EXPECT_EQ(Bytes(s.file()), "<Other />");
  EXPECT_FALSE(s.xml->SaveCopyTo(s.dir / "missing/copy.xml").ok);
}

// From here on every fsync of this process fails with EIO (fdatasync, used for the file's own
// data, still works): the folder cannot be flushed after the rename.
bool FailFsyncFromNowOn() {
  // The program loads the system call's number. If it is fsync, the jump goes on to the next
  // instruction, which returns EIO; otherwise it skips one instruction and allows the call.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  // Without no_new_privs an unprivileged process may not install a filter. The filter cannot be
  // taken off again, so this must run only in a child.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(xmldata, FailedFolderFlushAfterTheRenameIsAWarningNotAFailedSave) {
  // By the time the folder is flushed the new file is already in place, so the log must say "file
  // saved" and end with the warning. The child exits with 3 when the filter could not be installed
  // and with 1 when the log or the file is wrong.
  EXPECT_EXIT(
      {
        NotesScene s;
        s.xml->ndata = MixedRecords();
        if (!FailFsyncFromNowOn()) ExitRemoving(s.dir, 3);
        s.xml->SaveXML();
        const auto& log = s.log();
        const bool saved = s.Logged("file saved") && !s.Logged("can't save");
        const bool warned = log.back().rfind(
                                "saved SaveData.xml, but it may not survive a power cut: flushing "
                                "folder ",
                                0) == 0 &&
                            log.back().find("Input/output error") != std::string::npos;
        if (!saved || !warned) std::fprintf(stderr, "log ends with: %s\n", log.back().c_str());
        ExitRemoving(s.dir,
                     saved && warned && Bytes(s.file()) == WriteNotesXml(MixedRecords()) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(xmldata, WithoutDataFolderNothingIsWrittenAnywhere) {
  NotesScene s(false);
  EXPECT_EQ(s.xml->_FileLocation, "");
  s.xml->ndata._Cat = CategoryList({});
  s.xml->SaveXML();
  EXPECT_TRUE(s.Logged("can't save SaveData.xml: there is no data folder"));
  s.xml->btnLoadXML();
  ASSERT_NE(s.xml->ndata._Cat, nullptr);
  // Joining an empty location with the file name could give a path at the root or in the working
  // directory, so both places are checked.
  EXPECT_FALSE(std::filesystem::exists("/SaveData.xml"));
  EXPECT_FALSE(std::filesystem::exists("SaveData.xml"));
}

TEST(xmldata, ByteArrayConversionsKeepEveryByte) {
  NotesScene s;
  // 12 bytes: three for the mark, two for é and seven for the tags. The conversions work on bytes
  // and keep the mark, which LoadXML removes.
  const std::string text = "\xEF\xBB\xBF<a>é</a>";
  auto bytes = s.xml->StringToUTF8ByteArray(text);
  EXPECT_EQ(bytes.size(), text.size());
  EXPECT_EQ(bytes[0], 0xEF);
  EXPECT_EQ(s.xml->UTF8ByteArrayToString(bytes), text);
}

TEST(xmldata, IsRegisteredForScenes) {
  const auto* type = Registry().Find("xmldata");
  ASSERT_NE(type, nullptr);
  // The cast checks that the factory creates this very type and not merely some component.
  EXPECT_NE(dynamic_cast<xmldata*>(Registry().Create("xmldata").get()), nullptr);
  EXPECT_TRUE(type->objectFields.count("L"));
  EXPECT_TRUE(type->actions.count("btnLoadXML"));
}

}  // namespace
}  // namespace vn::test
