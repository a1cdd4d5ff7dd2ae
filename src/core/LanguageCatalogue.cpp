/*
 * Turns gettext catalogue text into cells and writes a checked set of them into the string table.
 * A Parser goes through one text line by line: a keyword picks which string of the pending entry
 * is filled, quoted lines extend it, and Finish turns the whole entry into a cell or reads it as
 * the header. Texts come from a folder or from those built into the program. FillLanguageTable
 * compares each catalogue with the fallback language's before it writes anything. What is rejected
 * is thrown as a CatalogueError.
 */
#include "core/LanguageCatalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

namespace vn {

// The texts of assets/i18n/*.po, written into the build by CMake (BuiltinCatalogues.cpp).
struct BuiltinCatalogueText {
  std::string_view name;
  std::string_view text;
};
// Constant-initialized, so that a reader during static initialization finds them.
extern const BuiltinCatalogueText kBuiltinCatalogueTexts[];
extern const int kBuiltinCatalogueCount;

namespace {

// In language-number order. Chinese (13) is the mainland's; 42 and 43 are named by script.
constexpr std::array<std::string_view, kLanguageCount> kCodes = {
    "ru", "en_GB", "de", "fr", "uk", "en_US", "af", "ar", "eu",      "be",      "bg",
    "hr", "zh_CN", "cs", "da", "hi", "en_AU", "et", "fo", "fi",      "el",      "he",
    "hu", "is",    "id", "it", "ja", "ko",    "lv", "lt", "nb",      "pl",      "pt",
    "ro", "sk",    "sl", "es", "sv", "th",    "tr", "vi", "zh_Hans", "zh_Hant",
};

// Matches case and all, and gives the position plus one: "ru" is 1, "zh_Hant" is 43. Numbers start
// at 1, so 0 is free to mean an unknown code.
int LanguageOfCode(std::string_view code) {
  for (size_t n = 0; n < kCodes.size(); ++n)
    if (kCodes[n] == code) return static_cast<int>(n) + 1;
  return 0;
}

// '\r' counts as blank because NextLine cuts at '\n' only, which leaves one at the end of each
// line of a CRLF file.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

class Parser {
 public:
  Parser(std::string_view text, std::string_view name) : text_(text), name_(name) {}

  Catalogue Run() {
    Catalogue catalogue;
    catalogue.name = std::string(name_);
    for (std::string_view line; NextLine(line);) {
      line = Trim(line);
      if (line.empty()) continue;
      if (line.front() == '#') {
        // A comment after a msgstr belongs to the next entry, so the pending one is closed first.
        // Otherwise a "#, fuzzy" here would drop the text of the entry above it.
        if (entry_.str) Finish(catalogue);
        // Flags of the entry that follows; "#~" marks an obsolete one, which is skipped whole.
        if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) fuzzy_ = true;
        continue;
      }
      if (line.front() == '"') {
        // field_ is null before the first keyword and again after Finish, so a stray quoted line
        // fails here instead of being added to a closed entry.
        if (!field_) Fail("text outside an entry");
        *field_ += Unquote(line);
        continue;
      }
      const size_t space = line.find_first_of(" \t");
      const std::string_view keyword = line.substr(0, space);
      // A keyword with nothing after it gets an empty rest, which Unquote rejects as not being in
      // quotes.
      const std::string_view rest = space == std::string_view::npos ? "" : Trim(line.substr(space));
      // A new msgctxt or msgid ends the entry before it, which must be whole by then.
      if (keyword == "msgctxt") {
        if (entry_.context || entry_.id) Finish(catalogue);
        field_ = &entry_.context.emplace();
      } else if (keyword == "msgid") {
        // Only a pending msgid ends the entry here: a context read just before belongs to this
        // same msgid.
        if (entry_.id) Finish(catalogue);
        field_ = &entry_.id.emplace();
      } else if (keyword == "msgstr") {
        if (!entry_.id) Fail("msgstr without msgid");
        if (entry_.str) Fail("msgstr given twice");
        field_ = &entry_.str.emplace();
      } else if (keyword == "msgid_plural" || keyword.starts_with("msgstr[")) {
        Fail("plural forms are not used");
      } else {
        Fail("unknown keyword '" + std::string(keyword) + "'");
      }
      // Keeps the line of the entry's first keyword, since Finish runs only when a later line or
      // the end of the text closes the entry, and its errors should point to where the entry
      // begins.
      entryLine_ = entryLine_ ? entryLine_ : line_;
      *field_ = Unquote(rest);
    }
    // No line follows the last entry to close it. If a comment already did, both strings are unset
    // and nothing is left to finish.
    if (entry_.id || entry_.context) Finish(catalogue);
    if (!headerSeen_) Fail("no header entry", std::max(line_, 1));
    catalogue.language = language_;
    return catalogue;
  }

 private:
  struct Entry {
    // Optional, so that a string given as "" differs from one not given: the header is an entry
    // whose msgid is present but empty.
    std::optional<std::string> context, id, str;
  };

  // Stepping past the newline means that a final one yields no extra line. For "a\nb" pos_ goes 0,
  // 2, 4, and 4 is beyond the size of 3, which ends the reading.
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const size_t nl = text_.find('\n', pos_);
    const size_t end = nl == std::string_view::npos ? text_.size() : nl;
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_;
    return true;
  }

  // A line of 0 stands for the line being read; Finish and its helpers pass the entry's own line
  // instead.
  [[noreturn]] void Fail(const std::string& what, int line = 0) const {
    throw CatalogueError(std::string(name_) + ":" + std::to_string(line ? line : line_) + ": " +
                         what);
  }

  std::string Unquote(std::string_view s) const {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') Fail("a text is not in quotes");
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      const char c = s[i];
      if (c == '"') Fail("a quote inside a text is not escaped");
      if (c != '\\') {
        out += c;
        continue;
      }
      // In "a\" the backslash stands right before the closing quote. Without this test that quote
      // would be taken as an escaped one and the text accepted though it is never closed.
      if (i + 2 >= s.size()) Fail("a text ends in a backslash");
      switch (s[++i]) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        default:
          Fail(std::string("unknown escape \\") + s[i]);
      }
    }
    return out;
  }

  void Finish(Catalogue& catalogue) {
    const int line = entryLine_;
    if (!entry_.id) Fail("msgctxt without msgid", line);
    if (!entry_.str) Fail("msgid without msgstr", line);
    // An empty msgid without a context marks the header. It sets the catalogue's language and
    // makes no cell.
    if (!entry_.context && entry_.id->empty()) {
      ReadHeader(*entry_.str, line);
    } else {
      if (!headerSeen_) Fail("the header entry must come first", line);
      if (!entry_.context) Fail("an entry without msgctxt names no cell", line);
      CatalogueCell cell = CellOf(*entry_.context, line);
      if (!contexts_.insert(*entry_.context).second)
        Fail("cell " + *entry_.context + " given twice", line);
      cell.source = std::move(*entry_.id);
      // A fuzzy entry still becomes a cell, with an empty text, so its context and msgid are
      // checked like those of the others.
      if (!fuzzy_) cell.text = std::move(*entry_.str);
      catalogue.cells.push_back(std::move(cell));
    }
    // Resetting the entry destroys the string field_ points to, so the pointer has to be cleared
    // along with it.
    entry_ = Entry();
    field_ = nullptr;
    fuzzy_ = false;
    entryLine_ = 0;
  }

  // "group.item" of the table, or a label's name: lower-case letters, digits, '.' and '-',
  // starting with a letter.
  CatalogueCell CellOf(const std::string& context, int line) const {
    CatalogueCell cell;
    cell.context = context;
    const bool named = !context.empty() && context.front() >= 'a' && context.front() <= 'z';
    if (named) {
      for (char c : context)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
          Fail("'" + context + "' is no cell", line);
      // The negative group is what later tells a label from a table cell; the range check below
      // keeps numbered cells from ever having one.
      cell.group = cell.item = -1;
      return cell;
    }
    const char* begin = context.data();
    const char* end = begin + context.size();
    auto [dot, e1] = std::from_chars(begin, end, cell.group);
    // For "2.10" the first number stops at the dot, and the second must then use up the rest: "2",
    // "2." and "2.10x" all fail.
    if (e1 != std::errc() || dot == end || *dot != '.') Fail("'" + context + "' is no cell", line);
    auto [last, e2] = std::from_chars(dot + 1, end, cell.item);
    if (e2 != std::errc() || last != end || cell.group < 0 || cell.group >= Lang::kSize ||
        cell.item < 0 || cell.item >= Lang::kSize)
      Fail("'" + context + "' is no cell", line);
    return cell;
  }

  // The fields are separated by the line breaks that Unquote made from "\n" escapes. Language and
  // charset are checked after the loop, so their order is free, and other fields are ignored.
  void ReadHeader(const std::string& header, int line) {
    if (headerSeen_) Fail("a second header entry", line);
    headerSeen_ = true;
    std::istringstream fields(header);
    bool utf8 = false;
    for (std::string field; std::getline(fields, field);) {
      const size_t colon = field.find(':');
      if (colon == std::string::npos) continue;
      const std::string_view key = Trim(std::string_view(field).substr(0, colon));
      const std::string_view value = Trim(std::string_view(field).substr(colon + 1));
      if (key == "Language") {
        language_ = LanguageOfCode(value);
        if (!language_) Fail("no language has the code '" + std::string(value) + "'", line);
      } else if (key == "Content-Type") {
        utf8 = value.find("charset=UTF-8") != std::string_view::npos;
      }
    }
    if (!language_) Fail("the header names no Language", line);
    if (!utf8) Fail("the header's Content-Type is not charset=UTF-8", line);
  }

  // Both are views into the caller's storage, which must outlive Run; the catalogue gets copies.
  std::string_view text_;
  std::string_view name_;
  size_t pos_ = 0;
  int line_ = 0;
  int entryLine_ = 0;
  Entry entry_;
  // Points into entry_, to the string that quoted lines extend.
  std::string* field_ = nullptr;
  bool fuzzy_ = false;
  bool headerSeen_ = false;
  int language_ = 0;
  std::set<std::string> contexts_;
};

// gettext's tools reject an entry whose msgid and msgstr disagree about a line break at their
// start or end, so a msgid may carry the ones of its language's text.
std::string_view WithoutOuterLineBreaks(std::string_view s) {
  while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view CatalogueCode(int language) {
  return language >= 1 && language <= kLanguageCount ? kCodes[static_cast<size_t>(language - 1)]
                                                     : std::string_view();
}

Catalogue ParseCatalogue(std::string_view text, std::string_view name) {
  return Parser(text, name).Run();
}

std::vector<Catalogue> ReadCatalogues(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".po") files.push_back(entry.path());
  // A folder that cannot be opened gives an iterator equal to the end, so the loop is passed over
  // and the error shows up only here.
  if (ec) throw CatalogueError(dir.string() + ": " + ec.message());
  // Directory iteration has no specified order; sorting makes the result, and which faulty file is
  // reported first, repeatable.
  std::sort(files.begin(), files.end());
  std::vector<Catalogue> catalogues;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Tests the input stream and not `text`, which also goes into a failed state when the file is
    // merely empty. An empty file is left for the parser to reject.
    if (!in) throw CatalogueError(file.string() + ": cannot be read");
    catalogues.push_back(ParseCatalogue(text.str(), file.filename().string()));
  }
  return catalogues;
}

void FillLanguageTable(Lang& table, const std::vector<Catalogue>& catalogues) {
  const auto english = std::find_if(catalogues.begin(), catalogues.end(), [](const Catalogue& c) {
    return c.language == kFallbackLanguage;
  });
  if (english == catalogues.end())
    throw CatalogueError("no catalogue of English (United Kingdom), " +
                         std::string(CatalogueCode(kFallbackLanguage)) + ".po");
  // Points at the msgids inside `catalogues`, which stays unchanged throughout the call.
  std::map<std::string, const std::string*, std::less<>> sources;
  for (const CatalogueCell& cell : english->cells) sources[cell.context] = &cell.source;
  std::set<int> languages;
  for (const Catalogue& catalogue : catalogues) {
    if (!languages.insert(catalogue.language).second)
      throw CatalogueError(catalogue.name + ": a second catalogue of " +
                           std::string(CatalogueCode(catalogue.language)));
    for (const CatalogueCell& cell : catalogue.cells) {
      auto it = sources.find(cell.context);
      if (it == sources.end())
        throw CatalogueError(catalogue.name + ": cell " + cell.context + " is not one of " +
                             english->name);
      // The English catalogue passes through the same loop and matches itself. "\nOpen" and "Open"
      // count as equal, "Open" and "Open " do not.
      if (WithoutOuterLineBreaks(*it->second) != WithoutOuterLineBreaks(cell.source))
        throw CatalogueError(catalogue.name + ": the msgid of cell " + cell.context +
                             " is not the English text of " + english->name);
    }
  }
  // A separate pass: writing inside the loop above would leave the table half filled when a later
  // catalogue fails.
  for (const Catalogue& catalogue : catalogues)
    for (const CatalogueCell& cell : catalogue.cells) {
      if (cell.text.empty()) continue;
      if (cell.group < 0)
        table.SetLabel(catalogue.language, cell.context, cell.text);
      else
        table.Set(catalogue.language, cell.group, cell.item, cell.text);
    }
}

// Parsed on the first call and kept until the program ends. If parsing throws, the static stays
// uninitialized and the next call tries again.
const std::vector<Catalogue>& BuiltinCatalogues() {
  static const std::vector<Catalogue> catalogues = [] {
    std::vector<Catalogue> parsed;
    for (int n = 0; n < kBuiltinCatalogueCount; ++n)
      parsed.push_back(
          ParseCatalogue(kBuiltinCatalogueTexts[n].text, kBuiltinCatalogueTexts[n].name));
    return parsed;
  }();
  return catalogues;
}

}  // namespace vn
