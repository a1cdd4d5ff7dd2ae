/*
 * Keeps deleted categories and notes in a file with one JSON object per line, and puts them back
 * into the records. Load fills two parallel lists, the entries and their lines as text. Keep,
 * Remove, Purge and Clear prepare new lists and hand them to Write, which replaces the file first
 * and adopts the lists only when that worked. Load has to run before the others, because a Keep on
 * the unloaded lists would replace the file with the new entry alone. RestoreEntry changes just
 * the records; taking the entry out of the trash is a separate Remove.
 */
#include "notes/Trash.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/files/AsideName.h"

namespace vn {

namespace {

using nlohmann::json;

// Decodes each sequence to its code point to judge it. C3 A9 starts with 3 and becomes (3 << 6) |
// 0x29 = 0xE9, which is valid; C0 80 becomes 0, below the 0x80 a two-byte form must reach, and is
// refused.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A present text as a JSON string, or as its bytes in hex when it is not UTF-8 (JSON holds only
// Unicode text); an absent one as null.
json TextJson(const SharedString& text) {
  if (!text) return nullptr;
  // The check matters because dump() throws on a string that is not UTF-8, and then the entry
  // could not be saved.
  if (IsUtf8(*text)) return std::string(*text);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(text->size() * 2);
  for (char c : *text) {
    // A plain char may be negative, which would index before the digits.
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return json{{"hex", hex}};
}

// The reverse of TextJson, so it takes lower-case digits only: "4f" is 4 * 16 + 15 = 79. Anything
// else throws, and Load then counts the line as damaged.
SharedString TextFrom(const json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string()) return SharedString(value.get<std::string>());
  const std::string hex = value.at("hex").get<std::string>();
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    throw std::invalid_argument("not a hex digit");
  };
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return SharedString(std::move(bytes));
}

json NoteJson(const Notes& note) {
  return {{"menu", note.menu},
          {"color", note.color},
          {"shorttext", TextJson(note.shorttext)},
          {"fulltext", TextJson(note.fulltext)}};
}

Notes NoteFrom(const json& value) {
  return {value.at("menu").get<std::int32_t>(), value.at("color").get<std::int32_t>(),
          TextFrom(value.at("shorttext")), TextFrom(value.at("fulltext"))};
}

json CategoryJson(const Category& category) {
  // An absent note array is stored as null and an empty one as [], so CategoryFrom can bring back
  // the same state.
  json notes = nullptr;
  if (category._Note) {
    notes = json::array();
    for (const Notes& note : *category._Note) notes.push_back(NoteJson(note));
  }
  return {{"menu", category.menu},
          {"color", category.color},
          {"name", TextJson(category.name)},
          {"_Note", std::move(notes)}};
}

Category CategoryFrom(const json& value) {
  Category category{value.at("menu").get<std::int32_t>(), value.at("color").get<std::int32_t>(),
                    TextFrom(value.at("name")), nullptr};
  const json& notes = value.at("_Note");
  if (!notes.is_null()) {
    category._Note = std::make_shared<std::vector<Notes>>();
    for (const json& note : notes) category._Note->push_back(NoteFrom(note));
  }
  return category;
}

// dump() without indentation puts everything on one line and escapes line breaks inside texts,
// which Load needs to split the file at "\n".
std::string Line(const TrashEntry& entry) {
  return Trash::EntryJson(entry).dump();
}

// A place where an insert is possible: with 3 elements, -1 gives 0 and 7 gives 3, the end.
size_t Clamped(std::int32_t index, size_t size) {
  return index < 0 ? 0 : std::min(static_cast<size_t>(index), size);
}

}  // namespace

TrashEntry TrashEntry::OfCategory(const Category& category, int index) {
  TrashEntry entry;
  entry.kind = Kind::Category;
  entry.index = index;
  entry.categoryIndex = index;
  entry.category = category;
  return entry;
}

TrashEntry TrashEntry::OfNote(const Category& category, int categoryIndex, const Notes& note,
                              int index) {
  TrashEntry entry;
  entry.kind = Kind::Note;
  entry.index = index;
  entry.categoryIndex = categoryIndex;
  // The category goes along without its notes, only to be recognized or recreated on restore.
  entry.category = {category.menu, category.color, category.name, nullptr};
  entry.note = note;
  return entry;
}

// Works on copies of the arrays and swaps them in at the end. An insert into the existing note
// array would go unnoticed by NotesXmlPieces, which would reuse the old bytes and lose the
// restored note.
RestoredPlace RestoreEntry(NotesData& data, const TrashEntry& entry) {
  auto categories = data._Cat ? std::make_shared<std::vector<Category>>(*data._Cat)
                              : std::make_shared<std::vector<Category>>();
  RestoredPlace place;
  if (entry.kind == TrashEntry::Kind::Category) {
    const size_t at = Clamped(entry.index, categories->size());
    categories->insert(categories->begin() + static_cast<std::ptrdiff_t>(at), entry.category);
    place = {static_cast<int>(at), -1, true};
  } else {
    const auto sameName = [&](const Category& c) { return c.name == entry.category.name; };
    const size_t old = static_cast<size_t>(std::max(entry.categoryIndex, 0));
    size_t at = 0;
    // The old position is tried before the search by name, since names can repeat: with A, B, A
    // and old index 2 the note returns to the third category, not the first. If no category has
    // the name, it is recreated from the entry.
    if (old < categories->size() && sameName((*categories)[old])) {
      at = old;
    } else if (auto it = std::find_if(categories->begin(), categories->end(), sameName);
               it != categories->end()) {
      at = static_cast<size_t>(it - categories->begin());
    } else {
      at = Clamped(entry.categoryIndex, categories->size());
      categories->insert(categories->begin() + static_cast<std::ptrdiff_t>(at), entry.category);
      place.categoryInserted = true;
    }
    Category& category = (*categories)[at];
    auto notes = category._Note ? std::make_shared<std::vector<Notes>>(*category._Note)
                                : std::make_shared<std::vector<Notes>>();
    const size_t noteAt = Clamped(entry.index, notes->size());
    notes->insert(notes->begin() + static_cast<std::ptrdiff_t>(noteAt), entry.note);
    category._Note = std::move(notes);
    place.category = static_cast<int>(at);
    place.note = static_cast<int>(noteAt);
  }
  data._Cat = std::move(categories);
  return place;
}

Trash::Trash(std::filesystem::path file, Log log) : file_(std::move(file)), log_(std::move(log)) {}

void Trash::Load() {
  entries_.clear();
  lines_.clear();
  blocked_.clear();
  auto read = platform::ReadWholeFile(file_);
  if (read.missing) return;
  const std::string name = file_.filename().string();
  // Lines that could not be read are not in the lists, so the next Write would erase them from the
  // file; hence the copy. If even that fails, `blocked_` makes Write refuse, and the original
  // stays as it is.
  auto keepAside = [&](const std::string& reason) {
    const auto aside = platform::UnreadableAsideName(file_);
    auto copied = platform::CopyFileAside(file_, aside);
    if (!copied) blocked_ = name + " could not be read, and no copy of it could be kept";
    log_("can't load all of " + name + ": " + reason + "; " +
         (copied ? "kept a copy as " + aside.filename().string()
                 : "could not keep a copy: " + copied.error));
  };
  if (!read.ok) {
    keepAside(read.error);
    return;
  }
  int damaged = 0;
  std::string_view bytes = read.bytes;
  while (!bytes.empty()) {
    // The last line may lack its "\n"; it then ends where the bytes end.
    const size_t end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    try {
      // EntryFrom throws before either list grows, so both stay parallel. The line is kept as
      // read, not built again from the entry, so later saves write it back unchanged.
      entries_.push_back(EntryFrom(json::parse(line)));
      lines_.emplace_back(line);
      // Stays above the ids seen: after ids 3 and 7 the next is at least 8. It is not reset by a
      // second Load.
      nextId_ = std::max(nextId_, entries_.back().id + 1);
    } catch (const std::exception&) {
      ++damaged;
    }
  }
  if (damaged > 0) keepAside(std::to_string(damaged) + " damaged entries left out");
}

platform::FileResult Trash::Purge(std::int64_t now) {
  const std::int64_t oldest = now - std::chrono::seconds(kKeptFor).count();
  std::vector<TrashEntry> entries;
  std::vector<std::string> lines;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // An entry deleted exactly at the cutoff is still kept.
    if (entries_[i].deleted < oldest) continue;
    entries.push_back(entries_[i]);
    lines.push_back(lines_[i]);
  }
  const size_t removed = entries_.size() - entries.size();
  if (removed == 0) return {};
  auto written = Write(entries, lines);
  if (written)
    log_("trash: removed " + std::to_string(removed) + " entries deleted more than 30 days ago");
  return written;
}

// The pointer leads into `entries_`, so it must not be used after the next Load or successful
// change.
const TrashEntry* Trash::Find(std::int64_t id) const {
  for (const TrashEntry& entry : entries_)
    if (entry.id == id) return &entry;
  return nullptr;
}

// `deleted` is stored as the caller set it; only the id is assigned here, before Line writes it
// into the text.
platform::FileResult Trash::Keep(TrashEntry entry, std::int64_t* id) {
  entry.id = nextId_;
  std::vector<TrashEntry> entries = entries_;
  std::vector<std::string> lines = lines_;
  lines.push_back(Line(entry));
  entries.push_back(std::move(entry));
  size_t dropped = 0;
  if (entries.size() > static_cast<size_t>(kMaxEntries)) {
    // New entries are appended, so the oldest are at the front. The same number leaves both lists.
    dropped = entries.size() - static_cast<size_t>(kMaxEntries);
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(dropped));
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  auto written = Write(entries, lines);
  if (!written) return written;
  // The id is handed out and used up only after a successful write; a failed Keep leaves the trash
  // as it was.
  if (id) *id = nextId_;
  ++nextId_;
  if (dropped > 0)
    log_("trash: removed the " + std::to_string(dropped) + " oldest entries; it keeps at most " +
         std::to_string(kMaxEntries));
  return written;
}

platform::FileResult Trash::Remove(std::int64_t id) {
  std::vector<TrashEntry> entries;
  std::vector<std::string> lines;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) continue;
    entries.push_back(entries_[i]);
    lines.push_back(lines_[i]);
  }
  // An unknown id changes nothing, so the file is not written.
  if (entries.size() == entries_.size()) return {};
  return Write(entries, lines);
}

platform::FileResult Trash::Clear() {
  if (entries_.empty()) return {};
  return Write({}, {});
}

// `entries` and `lines` must match index by index. After a failure the lists in memory still
// describe the file on disk; a warning counts as success.
platform::FileResult Trash::Write(const std::vector<TrashEntry>& entries,
                                  const std::vector<std::string>& lines) {
  if (!blocked_.empty()) return platform::FileResult::Failure(blocked_);
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 1;
  std::string bytes;
  bytes.reserve(size);
  for (const auto& line : lines) {
    bytes += line;
    bytes += '\n';
  }
  auto written = platform::ReplaceFileAtomically(file_, bytes);
  if (!written) {
    log_("can't save " + file_.filename().string() + ": " + written.error);
    return written;
  }
  if (!written.warning.empty())
    log_("saved " + file_.filename().string() +
         ", but it may not survive a power cut: " + written.warning);
  entries_ = entries;
  lines_ = lines;
  return written;
}

json Trash::EntryJson(const TrashEntry& entry) {
  json out{{"id", entry.id}, {"deleted", entry.deleted}, {"index", entry.index}};
  if (entry.kind == TrashEntry::Kind::Category) {
    out["kind"] = "category";
    out["category"] = CategoryJson(entry.category);
  } else {
    out["kind"] = "note";
    // Not written for a category, where it equals `index`; EntryFrom sets it from there.
    out["categoryIndex"] = entry.categoryIndex;
    out["category"] = CategoryJson(entry.category);
    out["note"] = NoteJson(entry.note);
  }
  return out;
}

TrashEntry Trash::EntryFrom(const json& value) {
  TrashEntry entry;
  entry.id = value.at("id").get<std::int64_t>();
  entry.deleted = value.at("deleted").get<std::int64_t>();
  entry.index = value.at("index").get<std::int32_t>();
  entry.category = CategoryFrom(value.at("category"));
  const std::string kind = value.at("kind").get<std::string>();
  if (kind == "category") {
    entry.kind = TrashEntry::Kind::Category;
    entry.categoryIndex = entry.index;
  } else if (kind == "note") {
    entry.kind = TrashEntry::Kind::Note;
    entry.categoryIndex = value.at("categoryIndex").get<std::int32_t>();
    entry.note = NoteFrom(value.at("note"));
  } else {
    // Load catches this and leaves the entry out as damaged.
    throw std::invalid_argument("unknown kind of entry");
  }
  return entry;
}

// Drops the fraction of a second: 1.9 s after the epoch gives 1.
std::int64_t UnixSeconds(std::chrono::system_clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

}  // namespace vn
