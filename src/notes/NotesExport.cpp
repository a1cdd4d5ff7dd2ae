/*
 * Turns the notes records into Markdown files in one folder per category, or into a single text.
 * ExportMarkdown builds every path and content in memory, and WriteMarkdownExport then puts them
 * on disk. Titles become file names through SafeFileName, which makes one name acceptable, and
 * UniqueNames, which keeps the names within one folder apart. The original title and name survive
 * in the header block of each file, so changes made for the file system lose nothing.
 */
#include "notes/NotesExport.h"

#include <utf8proc.h>

#include <array>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/files/DataFolder.h"
#include "platform/files/WholeFile.h"

namespace vn {

namespace {

// U+FFFD in UTF-8, written for each byte that does not decode.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool Forbidden(utf8proc_int32_t c) {
  // Control characters (C0, DEL, C1) and what Windows does not allow in names.
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

void AppendCodePoint(std::string& out, utf8proc_int32_t c) {
  std::array<utf8proc_uint8_t, 4> bytes{};
  const auto n = utf8proc_encode_char(c, bytes.data());
  out.append(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(n));
}

// Where to cut the valid UTF-8 `text` to at most `maxBytes` without splitting a character.
std::size_t CutPoint(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  // Steps back from a continuation byte to the start of its character: "aé" cut to 2 bytes would
  // split the é, so the cut moves to 1 and leaves "a".
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void TrimEnd(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

std::string Upper(std::string_view ascii) {
  std::string out(ascii);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Windows keeps these names for devices, with any extension and trailing spaces.
bool Reserved(std::string_view name) {
  // Only the part before the first dot counts, so "con.tar.md" is tested as "CON".
  std::string stem = Upper(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (auto reserved : kNames)
    if (stem == reserved) return true;
  return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
         stem[3] >= '0' && stem[3] <= '9';
}

// Makes the key by which names are compared, so that names differing only in case, or in composed
// against decomposed accents, collide as they would on a case-insensitive file system. Text that
// cannot be mapped, such as invalid UTF-8, serves as its own key.
std::string CaseFolded(std::string_view text) {
  utf8proc_uint8_t* folded = nullptr;
  const auto n = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
      static_cast<utf8proc_ssize_t>(text.size()), &folded,
      static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
  if (n < 0) return std::string(text);
  std::string out(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
  // utf8proc_map allocates the result with malloc and leaves freeing it to the caller.
  std::free(folded);
  return out;
}

// A JSON string is also a valid YAML value, so quotes and line breaks in a title cannot break the
// header block. An absent text becomes a bare null, distinct from the empty "". Invalid UTF-8 is
// replaced, where the default handler would throw.
std::string Quoted(const SharedString& text) {
  const nlohmann::json value = text ? nlohmann::json(std::string(*text)) : nlohmann::json(nullptr);
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\n' || c == '\r') c = ' ';
  return out;
}

}  // namespace

// Replaces what a file name cannot hold, then shortens and trims the result: ".a/b. " becomes
// "_a_b". A name with nothing left becomes "Untitled".
std::string SafeFileName(std::string_view name, std::size_t maxBytes) {
  std::string out;
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
  auto left = static_cast<utf8proc_ssize_t>(name.size());
  while (left > 0) {
    utf8proc_int32_t c = 0;
    auto n = utf8proc_iterate(bytes, left, &c);
    if (n <= 0) {
      out += kReplacement;
      n = 1;
    } else if (Forbidden(c) || (c == '.' && out.empty())) {
      out += '_';
    } else {
      AppendCodePoint(out, c);
    }
    bytes += n;
    left -= n;
  }
  out.resize(CutPoint(out, maxBytes));
  // Trimming follows the cut because the cut can leave a space or dot at the end, which Windows
  // drops from names.
  TrimEnd(out);
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (out.empty()) return "Untitled";
  if (Reserved(out)) {
    const auto dot = out.find('.');
    // The underscore goes before the first dot, because that is the part that is reserved:
    // "nul.txt" becomes "nul_.txt".
    out.insert(dot == std::string::npos ? out.size() : dot, "_");
    if (out.size() > maxBytes) out.resize(CutPoint(out, maxBytes));
  }
  return out;
}

// Tries the plain name, then " (2)", " (3)" and so on until the folded key is new. After
// "Note.md", a note titled "note" gets "note (2).md".
std::string UniqueNames::Take(std::string_view name, std::string_view extension) {
  const std::string base = SafeFileName(name);
  for (int number = 1;; ++number) {
    std::string candidate = base;
    if (number > 1) {
      const std::string suffix = " (" + std::to_string(number) + ")";
      // The base gives up room for the number, 4 bytes for " (2)", so a long name does not lose
      // its suffix. The extension comes on top of this limit.
      candidate.resize(CutPoint(candidate, kSafeNameBytes - suffix.size()));
      TrimEnd(candidate);
      candidate += suffix;
    }
    candidate += extension;
    if (taken_.insert(CaseFolded(candidate)).second) return candidate;
  }
}

MarkdownExport ExportMarkdown(const NotesData& data) {
  MarkdownExport result;
  if (!data._Cat) return result;
  UniqueNames folders;
  int categoryOrder = 0;
  for (const Category& category : *data._Cat) {
    const std::filesystem::path folder =
        folders.Take(category.name ? *category.name : std::string_view{});
    result.folders.push_back(folder);
    result.files.push_back(
        {folder / kCategoryFile, "---\nname: " + Quoted(category.name) +
                                     "\ncolor: " + std::to_string(category.color) +
                                     "\norder: " + std::to_string(categoryOrder++) + "\n---\n"});
    // A category without a note array still gets its folder and its own file.
    if (!category._Note) continue;
    // Names need to differ only within a folder, so each category starts with a fresh set.
    UniqueNames notes;
    // The category's own file is taken, so no note is written over it.
    notes.Take(kCategoryFile.substr(0, kCategoryFile.size() - 3), ".md");
    int noteOrder = 0;
    for (const Notes& note : *category._Note) {
      const std::string_view title = note.shorttext ? *note.shorttext : std::string_view{};
      std::string bytes =
          "---\ntitle: " + Quoted(note.shorttext) + "\ncolor: " + std::to_string(note.color) +
          "\norder: " + std::to_string(noteOrder++) + "\n---\n# " + OneLine(title) + "\n\n";
      // The body is copied unchanged, line breaks included; only the heading is forced onto one
      // line.
      if (note.fulltext) bytes += *note.fulltext;
      result.files.push_back({folder / notes.Take(title, ".md"), std::move(bytes)});
    }
  }
  return result;
}

std::string ExportText(const NotesData& data) {
  std::string out;
  if (!data._Cat) return out;
  for (const Category& category : *data._Cat) {
    out += "# " + OneLine(category.name ? *category.name : std::string_view{}) + "\n\n";
    if (!category._Note) continue;
    for (const Notes& note : *category._Note) {
      out += "## " + OneLine(note.shorttext ? *note.shorttext : std::string_view{}) + "\n\n";
      if (note.fulltext && !note.fulltext->empty()) {
        out += *note.fulltext;
        // Either way the text ends with one blank line before the next heading, as a text that
        // already ends in a line break gets only one more.
        out += note.fulltext->ends_with('\n') ? "\n" : "\n\n";
      }
    }
  }
  return out;
}

// Returns an empty string on success, otherwise the first error. Writing stops there, and files
// already written stay in place.
std::string WriteMarkdownExport(const NotesData& data, const std::filesystem::path& folder) {
  const MarkdownExport files = ExportMarkdown(data);
  if (auto made = platform::CreatePrivateFolders(folder); !made) return made.error;
  // All category folders are made before any file, since each file is written into one of them.
  for (const auto& sub : files.folders)
    if (auto made = platform::CreatePrivateFolders(folder / sub); !made) return made.error;
  for (const auto& file : files.files)
    if (auto written = platform::ReplaceFileAtomically(folder / file.path, file.bytes); !written)
      return written.error;
  return {};
}

}  // namespace vn
