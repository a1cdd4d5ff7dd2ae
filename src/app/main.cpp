/*
 * Parses the command line and runs what it asks for: a notes subcommand, a recognition, a headless
 * script or the window. Run first fills local variables through CLI11, then sets up logging, then
 * tries the subcommands, each returning before an App is made. Without a subcommand it builds the
 * App, checks the scene and either runs the script directly or hands the window a set of callbacks
 * into the App. Errors become exit codes at the end of Run: 2 for bad usage or settings, 1 for
 * failed work. main catches what Run lets through.
 */
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>

#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "app/App.h"
#include "app/Logging.h"
#include "app/NotesExportCommand.h"
#include "app/NotesImportCommand.h"
#include "app/NotesSearchCommand.h"
#include "app/NotesSettings.h"
#include "app/NotesShowCommand.h"
#include "app/NotesTrashCommand.h"
#include "app/OfflineRecognizer.h"
#include "app/RecognizeCommand.h"
#include "app/SettingsError.h"
#include "app/SettingsFile.h"
#include "app/SpeechSettings.h"
#include "core/Global.h"
#include "screen/SaveErrorBar.h"

#ifdef VN_WITH_PLAYER
#include "player/Window.h"
#endif

namespace {

// Every usage error ends with this code: a bad command line, a bad script line, an unknown scene.
constexpr int kUsageError = 2;
// The work failed at run time.
constexpr int kWorkFailed = 1;

// The name given to the runner for a script path; "-" stands for standard input.
std::string ScriptName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

// Runs the script against an App that has already been started and returns the runner's code, or
// kUsageError if the file cannot be opened. `file` is declared out here because `in` may point to
// it until Run returns.
int RunScript(vn::App& app, const std::string& path, std::ostream& out) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    file.open(path);
    if (!file) {
      std::cerr << "voicenotes: cannot open script " << path << '\n';
      return kUsageError;
    }
    in = &file;
  }
  auto runner = app.MakeRunner(out);
  runner->SetScriptName(ScriptName(path));
  return runner->Run(*in, std::cerr);
}

int Run(int argc, char** argv) {
  CLI::App cli{"voicenotes: voice notes in named, coloured categories"};
  cli.set_version_flag("--version", std::string("voicenotes ") + VN_VERSION);

  vn::AppOptions options;
  options.offlineRecognizer = true;
  std::string dataDir, scene = "start", script, screenshot;
  bool headless = false;
  // A CLI11 validator accepts by returning an empty text and refuses by returning a message. An
  // empty --data-dir has to be refused here, since further down an empty `dataDir` means the
  // option was not given.
  const CLI::Validator notEmpty(
      [](std::string& value) { return value.empty() ? std::string("needs a folder") : ""; }, "DIR");
  const CLI::Validator scriptFile(
      [](std::string& value) {
        // With an error code is_directory does not throw. A path that does not exist passes this
        // check; in a headless run RunScript then reports that it cannot be opened.
        std::error_code ec;
        if (value.empty()) return std::string("needs a file (or - for standard input)");
        if (std::filesystem::is_directory(value, ec)) return value + " is a folder";
        return std::string();
      },
      "FILE");
  cli.add_option("--data-dir", dataDir, "data folder (default $XDG_DATA_HOME/voicenotes)")
      ->check(notEmpty);
  cli.add_option("--scene", scene, "scene to open")->capture_default_str();
  // take_all gathers the values of a repeated --pref, and allow_extra_args(false) limits each one
  // to a single value. Otherwise, in `--pref snd=1 notes show`, the words after the value could be
  // taken as more preferences.
  cli.add_option("--pref", options.prefs, "KEY=VALUE preference set before the first scene starts")
      ->take_all()
      ->allow_extra_args(false);
  cli.add_flag("--headless", headless, "run without a window (needs --script)");
  cli.add_option("--script", script, "script of commands to run (- reads standard input)")
      ->check(scriptFile);
  cli.add_option(
      "--screenshot", screenshot,
      "save the window after the script, in the format the extension names (.png, .jpg)");
  int windowWidth = 540, windowHeight = 960;
  cli.add_option_function<std::string>(
      "--size",
      [&](const std::string& text) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        // The fourth conversion is there to catch trailing text: "800x600" gives exactly 3
        // conversions, "800x600px" gives 4 and "800" gives 1, so only the first passes. The `||`
        // chain looks at `x` and the sizes only once 3 conversions are certain.
        if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 100 ||
            h < 100 || w > 8192 || h > 8192)
          throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, 100 to 8192 each");
        windowWidth = w;
        windowHeight = h;
      },
      "window size in pixels, WIDTHxHEIGHT (default 540x960)");
  bool verbose = false;
  cli.add_flag("--verbose", verbose, "log everything down to debug lines (see VOICENOTES_LOG)");
  std::string microphone;
  cli.add_option("--mic", microphone,
                 "audio file (WAV, FLAC, Ogg Vorbis, Opus) played as the microphone "
                 "(instead of the desktop's)");

  auto* notes = cli.add_subcommand("notes", "work with a notes file");
  auto* show = notes->add_subcommand("show", "print the records of a notes file as JSON");
  // Shared by the --file options of show, export, import and search, which works because exactly
  // one notes subcommand runs.
  std::string notesFile;
  show->add_option("--file", notesFile, "notes file (default: the data folder's SaveData.xml)");
  auto* trash =
      notes->add_subcommand("trash", "print the trash as JSON lines, or restore an entry");
  std::int64_t restoreId = 0;
  auto* restore =
      trash->add_option("--restore", restoreId, "put the entry of that id back into the notes");
  auto* exportNotes = notes->add_subcommand("export", "write the notes as Markdown, text or JSON");
  std::string exportFormat, exportOut;
  bool exportForce = false;
  exportNotes->add_option("--format", exportFormat, "markdown, text or json")
      ->required()
      ->check(CLI::IsMember({"markdown", "text", "json"}));
  exportNotes->add_option("--out", exportOut, "the folder (markdown) or file to write")
      ->required();
  exportNotes->add_flag("--force", exportForce, "replace what is at --out");
  exportNotes->add_option("--file", notesFile,
                          "notes file (default: the data folder's SaveData.xml)");
  auto* importNotes =
      notes->add_subcommand("import", "add what an export or another notes file holds");
  std::string importSource;
  importNotes->add_option("PATH", importSource, "JSON export, notes file or Markdown folder")
      ->required();
  importNotes->add_option("--file", notesFile,
                          "notes file (default: the data folder's SaveData.xml)");
  auto* search =
      notes->add_subcommand("search", "print the notes that hold every word, as JSON lines");
  std::string searchQuery;
  search->add_option("QUERY", searchQuery, "words to find, in any case, with or without accents")
      ->required();
  search->add_option("--file", notesFile, "notes file (default: the data folder's SaveData.xml)");
  // A bare `notes` is thereby a usage error instead of falling through to the window.
  notes->require_subcommand(1);

  auto* recognize = cli.add_subcommand("recognize", "send a recording to the speech service");
  std::string wav, language;
  recognize->add_option("FILE.wav", wav, "audio file (WAV, FLAC, Ogg Vorbis, Opus)")->required();
  recognize->add_option("--language", language, "recognition language code (e.g. en-GB)");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with code 0.
    return cli.exit(e) == 0 ? 0 : kUsageError;
  }
  // A window run also keeps its log where the desktop keeps programs' state.
  const bool windowRun = !headless && cli.get_subcommands().empty();
  // Comes after parsing because it depends on --verbose and on the kind of run.
  vn::SetUpLogging(
      {.verbose = verbose, .file = windowRun ? std::optional(vn::DefaultLogFile()) : std::nullopt});

  try {
    // Set only when given, so that AppOptions keeps its own default otherwise.
    if (!dataDir.empty()) options.dataDir = dataDir;
    if (!microphone.empty()) options.microphone = microphone;
    // The notes commands work where the app keeps the notes: the `[notes] folder` setting.
    auto notesFolder = [&] {
      // A lambda, so the settings files are read only by a command that needs the folder.
      const auto data = options.dataDir.empty() ? vn::DefaultDataDir() : options.dataDir;
      return vn::NotesFolderOf(
          data,
          vn::LoadSettings(vn::DefaultAssetsDir() / "config" / "voicenotes.toml").notesFolder);
    };
    if (show->parsed()) {
      // With --file given, notesFolder() is not called, so an unusable settings file does not stop
      // the command.
      const auto file =
          notesFile.empty() ? notesFolder() / "SaveData.xml" : std::filesystem::path(notesFile);
      return vn::RunNotesShow(file, std::cout, std::cerr);
    }
    if (exportNotes->parsed() || importNotes->parsed()) {
      const auto file =
          notesFile.empty() ? notesFolder() / "SaveData.xml" : std::filesystem::path(notesFile);
      // For an import `file` is the notes file worked on, and `importSource` is what gets read
      // into it.
      return exportNotes->parsed()
                 ? vn::RunNotesExport(file, exportFormat, exportOut, exportForce, std::cerr)
                 : vn::RunNotesImport(importSource, file, std::cout, std::cerr);
    }
    if (search->parsed()) {
      const auto file =
          notesFile.empty() ? notesFolder() / "SaveData.xml" : std::filesystem::path(notesFile);
      return vn::RunNotesSearch(file, searchQuery, std::cout, std::cerr);
    }
    // count() tells whether the option was given at all; testing the id would confuse `--restore
    // 0` with no option, which prints the trash.
    if (trash->parsed())
      return vn::RunNotesTrash(notesFolder(),
                               restore->count() ? std::optional(restoreId) : std::nullopt,
                               std::cout, std::cerr);

    if (recognize->parsed()) {
      const auto assets = vn::DefaultAssetsDir();
      auto settings = vn::LoadSpeechSettings(assets / "config" / "voicenotes.toml");
      // The result is named so that it stays alive until the command below has returned; an
      // unnamed temporary would be destroyed before the command starts.
      const auto offline = vn::UseOfflineRecognizerWithoutKey(settings);
      return vn::RunRecognizeCommand(wav, language, settings, std::cout, std::cerr);
    }

    // Declared before the window options because their callbacks refer to it. Its options also
    // supply the assets folder for the check below, where `--scene start` needs scenes/start.json.
    // That check comes before Start in both kinds of run.
    vn::App app(options);
    // An unknown scene is a usage error; a scene file that exists but cannot be read is not.
    if (const auto file = app.options().assetsDir / "scenes" / (scene + ".json");
        !std::filesystem::is_regular_file(file)) {
      std::cerr << "voicenotes: unknown scene \"" << scene << "\": cannot open scene file "
                << file.string() << '\n';
      return kUsageError;
    }
    if (headless) {
      if (script.empty()) {
        std::cerr << "voicenotes: --headless needs --script FILE\n";
        return kUsageError;
      }
      app.Start(scene);
      // The script has finished by the time ExitStatus is entered, since its code is an argument.
      // ExitStatus decides the final code and can write to standard error.
      return app.ExitStatus(RunScript(app, script, std::cout), std::cerr);
    }
#ifdef VN_WITH_PLAYER
    vn::player::WindowOptions window;
    // Start is handed over as a callback here, whereas the headless run calls it directly. The
    // callbacks capture locals by reference, so they are valid only until RunWindow returns.
    window.servicesReady = [&] { app.Start(scene); };
    // Off when --mic names a file, which has already reached the App through its options.
    window.qtMicrophone = microphone.empty();
    window.assetsDir = app.options().assetsDir;
    // Left unset when the option is absent, so the window can tell that there is no script.
    if (!script.empty()) window.script = script;
    if (!screenshot.empty()) window.screenshot = screenshot;
    window.width = windowWidth;
    window.height = windowHeight;
    window.useMicrophone = [&](std::shared_ptr<vn::platform::Microphone> device) {
      app.UseMicrophone(std::move(device));
    };
    window.useShareSink = [&](std::shared_ptr<vn::platform::ShareSink> sink) {
      app.UseShareSink(std::move(sink));
    };
    // No value means there is nothing to ask: the last save has left no failure text.
    window.closingQuestion = [&]() -> std::optional<vn::player::ClosingQuestion> {
      const std::string failure = app.SaveFailure();
      if (failure.empty()) return std::nullopt;
      // Read at the moment of the question, as Global caches nothing, so a language changed during
      // the run is followed.
      const int shown = vn::Global(app.engine()).LANGUAGE();
      auto label = [shown](vn::SaveText text) { return vn::SaveLabel(shown, text); };
      return vn::player::ClosingQuestion{
          vn::ClosingQuestionText(shown, failure), label(vn::SaveText::Stay),
          label(vn::SaveText::SaveElsewhere), label(vn::SaveText::QuitAnyway)};
    };
    window.saveCopyTo = [&](const std::filesystem::path& file) { return app.SaveCopyTo(file); };
    return vn::player::RunWindow(
        argc, argv, app.engine(), window,
        vn::player::ScriptRun([&](std::istream& in, const vn::player::FrameHook& afterEachFrame) {
          // The window's counterpart of RunScript: the stream comes in as an argument, and the
          // frame hook is set before Run so it is in place from the start.
          auto runner = app.MakeRunner(std::cout);
          runner->SetScriptName(ScriptName(script));
          runner->SetFrameHook(afterEachFrame);
          return runner->Run(in, std::cerr);
        }));
#else
    std::cerr << "voicenotes: built without the window; use --headless --script FILE\n";
    return kUsageError;
#endif
  } catch (const vn::SettingsError& e) {
    // A settings file the user wrote that cannot be used: set right as a command line is.
    std::cerr << "voicenotes: " << e.what() << '\n';
    return kUsageError;
  } catch (const std::invalid_argument& e) {
    // What the command line asked for makes no sense (a --pref value).
    std::cerr << "voicenotes: " << e.what() << '\n';
    return kUsageError;
  } catch (const std::exception& e) {
    // The work itself failed (a data folder that cannot be made, say): not a usage error.
    std::cerr << "voicenotes: " << e.what() << '\n';
    return kWorkFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit makes a write fail with EFBIG, a failed save like any other, instead of
  // ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // What the run did not handle still ends with a message instead of an abort.
  try {
    // Reached by exceptions from outside Run's own try block, such as one from setting up the
    // logging.
    return Run(argc, argv);
  } catch (const std::exception& e) {
    // Both handlers fall through to the return below, so the exit code is 1, as for failed work.
    std::fprintf(stderr, "voicenotes: %s\n", e.what());
  } catch (...) {
    std::fputs("voicenotes: unexpected error\n", stderr);
  }
  return 1;
}
