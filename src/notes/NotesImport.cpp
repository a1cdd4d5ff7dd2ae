/*
 * Turns JSON, a Markdown folder or an XML notes file into NotesData, and adds the records of one
 * NotesData to another. ReadImportSource picks the reader: a directory goes to ReadMarkdownFolder,
 * and a file goes by its first telling character, "{" to ReadNotesJson and "<" to ReadNotesFile.
 * The JSON path is driven by parser events, with a stack of contexts saying which record is being
 * filled. The Markdown path reads each file's front matter, then sorts by the stored order.
 * MergeNotes is a separate step on records already read, so a source that fails to read has
 * changed nothing.
 */
#include "notes/NotesImport.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <fstream>
#include <istream>
#include <map>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "notes/NotesExport.h"
#include "notes/NotesXmlReader.h"
#include "platform/files/WholeFile.h"

namespace vn {

namespace {

using nlohmann::json;

// Builds the records straight from the parser's events.
class JsonNotesReader : public json::json_sax_t {
 public:
  NotesData data;
  // Stays empty until Fail or parse_error sets it; ReadNotesJson uses it as the text of the
  // exception.
  std::string problem;
  // Set by a "_Cat" that is an array or null, so ReadNotesJson can tell notes without categories
  // from some other JSON object such as {}.
  bool sawCategories = false;

  bool null() override { return Value(Scalar::Null); }
  bool boolean(bool) override { return Value(Scalar::Other); }
  bool number_integer(json::number_integer_t value) override { return Integer(value); }
  // The parser reports non-negative integers here and negative ones through number_integer.
  // Anything above INT32_MAX becomes INT64_MAX before the signed range check: cast directly,
  // 18446744073709551615 would turn into -1 and pass as a valid number.
  bool number_unsigned(json::number_unsigned_t value) override {
    return value > static_cast<json::number_unsigned_t>(INT32_MAX)
               ? Integer(INT64_MAX)
               : Integer(json::number_integer_t(value));
  }
  bool number_float(json::number_float_t, const json::string_t&) override {
    return Value(Scalar::Other);
  }
  bool string(json::string_t& value) override {
    text_ = std::move(value);
    return Value(Scalar::Text);
  }
  bool binary(json::binary_t&) override { return Value(Scalar::Other); }

  // The context before the push decides what the object is. A category or note is appended at its
  // opening brace, so the values that follow are written to the last record of the list.
  bool start_object(std::size_t) override {
    switch (Top()) {
      case Context::Document:
        return Push(Context::Root);
      case Context::Categories:
        data._Cat->emplace_back();
        return Push(Context::Category);
      case Context::NoteList:
        data._Cat->back()._Note->emplace_back();
        return Push(Context::Note);
      default:
        return Container();
    }
  }
  // Each accepted start event pushes exactly one context, and a refused one ends the parse, so the
  // stack is not empty here.
  bool end_object() override { return Pop(); }
  bool start_array(std::size_t) override {
    // A repeated "_Cat" array replaces the list read before it; the same holds for "_Note" within
    // a category.
    if (Top() == Context::Root && key_ == "_Cat") {
      sawCategories = true;
      data._Cat = std::make_shared<std::vector<Category>>();
      return Push(Context::Categories);
    }
    if (Top() == Context::Category && key_ == "_Note") {
      data._Cat->back()._Note = std::make_shared<std::vector<Notes>>();
      return Push(Context::NoteList);
    }
    return Container();
  }
  bool end_array() override { return Pop(); }
  bool key(json::string_t& name) override {
    // Elements of an array bring no key, so key_ then still holds an older one. That does no harm:
    // Known is false for the list contexts and for Skipped, whatever the key.
    key_ = std::move(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    problem = e.what();
    return false;
  }

 private:
  // Document is the state before the outermost object and is never pushed. Skipped covers
  // everything below an unknown key.
  enum class Context { Document, Root, Categories, Category, NoteList, Note, Skipped };
  enum class Scalar { Null, Text, Other };

  Context Top() const { return stack_.empty() ? Context::Document : stack_.back(); }
  bool Push(Context context) {
    stack_.push_back(context);
    return true;
  }
  bool Pop() {
    stack_.pop_back();
    return true;
  }
  bool Fail(std::string why) {
    problem = std::move(why);
    return false;
  }
  // An object or array where the shape has none: skipped under an unknown key, wrong elsewhere.
  bool Container() {
    // The arrays that belong under "_Cat" and "_Note" were taken by start_array already, so a
    // known key here means a wrong shape, such as "name": {} or "_Cat": {}.
    if (Known()) return Fail("\"" + key_ + "\" has the wrong type");
    if (Top() == Context::Document) return Fail("not a notes export: the document is no object");
    if (Top() == Context::Categories || Top() == Context::NoteList)
      return Fail("a category or note that is no object");
    // Pushed even though nothing is kept, because the matching end event pops one context.
    // Containers nested inside push Skipped again, so the depth stays right.
    return Push(Context::Skipped);
  }
  bool Known() const {
    switch (Top()) {
      case Context::Root:
        return key_ == "_Cat";
      case Context::Category:
        return key_ == "menu" || key_ == "color" || key_ == "name" || key_ == "_Note";
      case Context::Note:
        return key_ == "menu" || key_ == "color" || key_ == "shorttext" || key_ == "fulltext";
      default:
        return false;
    }
  }

  bool Integer(json::number_integer_t value) {
    // Integers under other keys take the common path: ignored under an unknown key, refused under
    // a known one such as "name".
    if (!Known() || (key_ != "menu" && key_ != "color")) return Value(Scalar::Other);
    if (value < INT32_MIN || value > INT32_MAX)
      return Fail("\"" + key_ + "\" is no 32-bit integer");
    const auto number = static_cast<std::int32_t>(value);
    // "menu" and "color" are known only inside a category or a note, so the list exists and its
    // last category is the open one.
    auto& category = data._Cat->back();
    if (Top() == Context::Category)
      (key_ == "menu" ? category.menu : category.color) = number;
    else
      (key_ == "menu" ? category._Note->back().menu : category._Note->back().color) = number;
    return true;
  }

  bool Value(Scalar kind) {
    switch (Top()) {
      case Context::Document:
        return Fail("not a notes export: the document is no object");
      case Context::Categories:
      case Context::NoteList:
        return Fail("a category or note that is no object");
      case Context::Skipped:
        return true;
      default:
        break;
    }
    if (!Known()) return true;
    const bool textKey = key_ == "name" || key_ == "shorttext" || key_ == "fulltext";
    // Null is accepted for texts and lists only; "menu": null falls through to the type error
    // below.
    if (kind == Scalar::Null && (textKey || key_ == "_Cat" || key_ == "_Note")) {
      if (key_ == "_Cat") sawCategories = true;
      return true;  // absent is the default
    }
    // Past this line the value is a string under a text key. "name" belongs to a category, the
    // other two to a note, so the key alone tells which record to fill.
    if (kind != Scalar::Text || !textKey) return Fail("\"" + key_ + "\" has the wrong type");
    auto& category = data._Cat->back();
    SharedString text = Keep(text_);
    if (key_ == "name")
      category.name = std::move(text);
    else if (key_ == "shorttext")
      category._Note->back().shorttext = std::move(text);
    else
      category._Note->back().fulltext = std::move(text);
    return true;
  }

  // The texts go one after another into large blocks that the records view, instead of an
  // allocation each: a large export then costs little more than its characters.
  SharedString Keep(const std::string& text) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    // With a capacity of 1,048,576 bytes and 1,000,000 used, a text of 100,000 does not fit in the
    // remaining 48,576 and starts a new block. A text longer than kBlock gets a block of its own
    // size.
    if (!block_ || block_->capacity() - block_->size() < text.size()) {
      block_ = std::make_shared<std::string>();
      block_->reserve(std::max(kBlock, text.size()));
    }
    const std::size_t at = block_->size();
    // Within the reserved capacity, so the texts viewed so far never move.
    block_->append(text);
    // The block goes along with the view, since block_ moves on to another block once this one is
    // full.
    return SharedString(block_, std::string_view(block_->data() + at, text.size()));
  }

  std::vector<Context> stack_;
  std::string key_;
  std::string text_;
  std::shared_ptr<std::string> block_;
};

// The values are copies, but body views the bytes given to SplitFrontMatter, which must outlive
// it.
struct FrontMatter {
  std::map<std::string, std::string, std::less<>> values;
  std::string_view body;
};

FrontMatter SplitFrontMatter(std::string_view bytes) {
  FrontMatter result{{}, bytes};
  if (!bytes.starts_with("---\n")) return result;
  // The search starts at the newline ending the opening line, so an empty block, "---\n---\n", is
  // found too. With no closing line the whole input stays the body.
  const auto end = bytes.find("\n---\n", 3);
  if (end == std::string_view::npos) return result;
  // The block keeps its last newline: for "---\ntitle: A\n---\n" end is 12, the block is the 9
  // bytes "title: A\n" and the body starts at 17.
  std::string_view block = bytes.substr(4, end - 3);
  result.body = bytes.substr(end + 5);
  while (!block.empty()) {
    const auto eol = block.find('\n');
    std::string_view line = block.substr(0, eol);
    block = eol == std::string_view::npos ? std::string_view{} : block.substr(eol + 1);
    // Only the first colon separates, so a value may contain more of them.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    // emplace leaves an existing key alone, so the first of two equal keys counts.
    result.values.emplace(std::string(line.substr(0, colon)), std::string(value));
  }
  return result;
}

// A front-matter text: the export writes JSON strings (which YAML reads alike); other tools may
// write plain words.
std::optional<SharedString> TextValue(const FrontMatter& front, std::string_view key) {
  const auto found = front.values.find(key);
  if (found == front.values.end()) return std::nullopt;
  // With exceptions off, text that is not JSON gives a discarded value, which is neither null nor
  // a string, and the raw text is returned. So is a number: 42 becomes the title "42".
  const json value = json::parse(found->second, nullptr, false);
  // An explicit null is a found value, not nullopt, so the caller does not fall back to a heading
  // or file name.
  if (value.is_null() && found->second == "null") return SharedString();
  if (value.is_string()) return SharedString(value.get<std::string>());
  return SharedString(found->second);
}

std::optional<std::int32_t> IntegerValue(const FrontMatter& front, std::string_view key) {
  const auto found = front.values.find(key);
  if (found == front.values.end()) return std::nullopt;
  std::int32_t number = 0;
  const auto& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The number must fill the whole value and fit 32 bits: "12px" or 3000000000 count as absent.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::string ReadOrThrow(const std::filesystem::path& file) {
  auto read = platform::ReadWholeFile(file);
  if (!read.ok)
    throw NotesImportError(read.missing ? file.string() + ": no such file" : read.error);
  // A member is not moved by a plain return, so the move saves a copy of the file's bytes.
  return std::move(read.bytes);
}

struct Placed {
  // Wider than the 32-bit order in a file, so that the default INT64_MAX sorts behind every order
  // given; fileName then decides among equals.
  std::int64_t order;
  std::string fileName;
};

bool Before(const Placed& a, const Placed& b) {
  return std::tie(a.order, a.fileName) < std::tie(b.order, b.fileName);
}

// The caller fills `place` with the default order and the file name; only the order is replaced
// here.
Notes ReadMarkdownNote(const std::filesystem::path& file, Placed& place) {
  const std::string bytes = ReadOrThrow(file);
  const FrontMatter front = SplitFrontMatter(bytes);
  Notes note;
  note.color = IntegerValue(front, "color").value_or(0);
  if (auto order = IntegerValue(front, "order")) place.order = *order;
  std::string_view body = front.body;
  std::optional<SharedString> title = TextValue(front, "title");
  // The heading leaves the text even when the front matter gave the title, as the export writes
  // both.
  if (body.starts_with("# ")) {
    const auto eol = body.find('\n');
    // For "# Milk\n\n2 l" eol is 6, so the title is the 4 characters from 2, "Milk", and the text
    // becomes "2 l".
    if (!title) title = SharedString(body.substr(2, eol == std::string_view::npos ? eol : eol - 2));
    body = eol == std::string_view::npos ? std::string_view{} : body.substr(eol + 1);
    // Only one newline goes, so a text that itself begins with a blank line keeps it.
    if (body.starts_with('\n')) body.remove_prefix(1);
  }
  note.shorttext = title ? *title : SharedString(file.stem().string());
  note.fulltext = SharedString(body);
  return note;
}

Category ReadMarkdownCategory(const std::filesystem::path& folder, Placed& place) {
  Category category;
  category.name = SharedString(folder.filename().string());
  std::vector<std::pair<Placed, Notes>> notes;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) throw NotesImportError(folder.string() + ": " + ec.message());
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // is_regular_file follows links, so a link to a file needs the test of its own.
    if (!entry.is_regular_file(ec) || entry.is_symlink(ec) || !name.ends_with(".md")) continue;
    // Must come before the test for hidden files, since this name starts with a dot as well.
    if (name == kCategoryFile) {
      const std::string bytes = ReadOrThrow(entry.path());
      const FrontMatter front = SplitFrontMatter(bytes);
      if (auto text = TextValue(front, "name")) category.name = *text;
      category.color = IntegerValue(front, "color").value_or(0);
      if (auto order = IntegerValue(front, "order")) place.order = *order;
      continue;
    }
    if (name.starts_with('.')) continue;
    Placed notePlace{INT64_MAX, name};
    Notes note = ReadMarkdownNote(entry.path(), notePlace);
    notes.emplace_back(std::move(notePlace), std::move(note));
  }
  // Directory iteration has no defined order, so without the sort the notes could come out
  // differently on each system.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const auto& a, const auto& b) { return Before(a.first, b.first); });
  if (!notes.empty()) {
    category._Note = std::make_shared<std::vector<Notes>>();
    for (auto& [where, note] : notes) category._Note->push_back(std::move(note));
  }
  return category;
}

std::string Quote(const SharedString& text) {
  // The replace handler puts U+FFFD for bytes that are not UTF-8, where the default one would
  // throw while a mere message is built.
  return json(std::string(text.value_or(""))).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

NotesData ReadNotesJson(std::istream& in) {
  JsonNotesReader reader;
  const bool parsed = json::sax_parse(in, &reader);
  if (!parsed) throw NotesImportError(reader.problem.empty() ? "not JSON" : reader.problem);
  if (!reader.sawCategories) throw NotesImportError("not a notes export: no \"_Cat\"");
  return std::move(reader.data);
}

NotesData ReadMarkdownFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) throw NotesImportError(folder.string() + ": " + ec.message());
  std::vector<std::pair<Placed, Category>> categories;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // Files lying directly in the export folder are ignored; only real, visible folders become
    // categories.
    if (entry.is_symlink(ec) || !entry.is_directory(ec) || name.starts_with('.')) continue;
    Placed place{INT64_MAX, name};
    Category category = ReadMarkdownCategory(entry.path(), place);
    categories.emplace_back(std::move(place), std::move(category));
  }
  std::stable_sort(categories.begin(), categories.end(),
                   [](const auto& a, const auto& b) { return Before(a.first, b.first); });
  NotesData data;
  data._Cat = std::make_shared<std::vector<Category>>();
  for (auto& [where, category] : categories) data._Cat->push_back(std::move(category));
  return data;
}

std::vector<std::string> MergeNotes(NotesData& into, const NotesData& from) {
  std::vector<std::string> added;
  if (!from._Cat || from._Cat->empty()) return added;
  if (!into._Cat) into._Cat = std::make_shared<std::vector<Category>>();
  auto& categories = *into._Cat;
  // Positions, not references, because push_back below may move the categories. The map is filled
  // before anything is added, so categories taken from `from` never match each other.
  std::map<std::string, std::vector<std::size_t>, std::less<>> byName;
  for (std::size_t i = 0; i < categories.size(); ++i)
    byName[categories[i].name.value_or("")].push_back(i);
  std::map<std::string, std::size_t, std::less<>> met;

  for (const Category& incoming : *from._Cat) {
    const std::string name = incoming.name.value_or("");
    const auto same = byName.find(name);
    // k counts the earlier categories of this name in `from`. If `into` has "Work" at 0 and 3, the
    // first incoming "Work" meets 0, the second 3, and a third is appended.
    const std::size_t k = met[name]++;
    if (same == byName.end() || k >= same->second.size()) {
      categories.push_back(incoming);
      const std::size_t count = incoming._Note ? incoming._Note->size() : 0;
      added.push_back("added category " + Quote(incoming.name) + " with " + std::to_string(count) +
                      (count == 1 ? " note" : " notes"));
      continue;
    }
    if (!incoming._Note || incoming._Note->empty()) continue;
    Category& category = categories[same->second[k]];
    // Counts per title and text; menu and colour play no part. With one equal note present and two
    // incoming, the first uses up the count and the second is added.
    std::map<std::pair<std::string, std::string>, int> present;
    if (category._Note)
      for (const Notes& note : *category._Note)
        ++present[{note.shorttext.value_or(""), note.fulltext.value_or("")}];
    std::vector<Notes> lacking;
    for (const Notes& note : *incoming._Note) {
      auto found = present.find({note.shorttext.value_or(""), note.fulltext.value_or("")});
      if (found != present.end() && found->second > 0)
        --found->second;
      else
        lacking.push_back(note);
    }
    const std::size_t count = lacking.size();
    if (count > 0) {
      // The array may be shared with another copy of the records: the category gets a new one.
      auto notes = category._Note ? std::make_shared<std::vector<Notes>>(*category._Note)
                                  : std::make_shared<std::vector<Notes>>();
      notes->insert(notes->end(), lacking.begin(), lacking.end());
      category._Note = std::move(notes);
    }
    if (count > 0)
      added.push_back("added " + std::to_string(count) + (count == 1 ? " note" : " notes") +
                      " to category " + Quote(category.name));
  }
  return added;
}

// The records of a notes file; a missing or empty one holds none.
NotesData ReadNotesFile(const std::filesystem::path& file, bool missingIsEmpty) {
  auto read = platform::ReadWholeFile(file);
  if (!read.ok) {
    // Only a missing file can stand for no notes; any other read failure throws even with
    // missingIsEmpty.
    if (read.missing && missingIsEmpty) return {};
    throw NotesImportError(read.missing ? file.string() + ": no such file" : read.error);
  }
  auto bytes = std::make_shared<std::string>(std::move(read.bytes));
  if (StripBom(*bytes).empty()) return {};
  try {
    return ReadNotesXmlInPlace(std::move(bytes));
  } catch (const NotesXmlError& e) {
    // Callers then have a single exception type to catch, with the path in its text.
    throw NotesImportError(file.string() + " is not a notes file: " + e.what());
  }
}

NotesData ReadImportSource(const std::filesystem::path& source) {
  std::error_code ec;
  // The error_code overload returns false on failure, so a missing source goes on to the stream
  // and is reported there.
  if (std::filesystem::is_directory(source, ec)) return ReadMarkdownFolder(source);
  std::ifstream in(source, std::ios::binary);
  if (!in) throw NotesImportError(source.string() + ": cannot be read");
  // The first character past a byte-order mark and white space tells JSON from XML.
  char first = 0;
  while (in.get(first) && (first == ' ' || first == '\t' || first == '\n' || first == '\r' ||
                           static_cast<unsigned char>(first) >= 0x80)) {
  }
  // A scan that ran to the end leaves the stream failed, and seekg has no effect on a failed
  // stream.
  in.clear();
  in.seekg(0);
  if (first == '{') {
    try {
      return ReadNotesJson(in);
    } catch (const NotesImportError& e) {
      throw NotesImportError(source.string() + " is not a notes export: " + e.what());
    }
  }
  if (first == '<') return ReadNotesFile(source, false);
  // An empty file ends here as well, because `first` is still 0.
  throw NotesImportError(source.string() +
                         " is neither a notes export (JSON or a Markdown folder) nor a notes file");
}

}  // namespace vn
