#include "notes/NoteSearch.h"

#include <algorithm>
#include <utility>

#include <utf8proc.h>

namespace vn {

namespace {

constexpr utf8proc_option_t kFoldOptions = static_cast<utf8proc_option_t>(
    UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE | UTF8PROC_LUMP);

constexpr utf8proc_int32_t kCyrillicI = 0x0438;
constexpr utf8proc_int32_t kBreve = 0x0306;
constexpr utf8proc_int32_t kShortI = 0x0439;

// Accents and points that only decorate a letter: the marks drawn above, below or through it
// (classes 200 and up) and the Hebrew and Arabic vowel points (10 to 35). Lower classes belong to
// the letter in their scripts and stay.
bool IsDroppedMark(utf8proc_int32_t cp, utf8proc_int32_t previous) {
  const utf8proc_property_t* property = utf8proc_get_property(cp);
  if (property->category != UTF8PROC_CATEGORY_MN) return false;
  const int cls = property->combining_class;
  if (cls < 200 && (cls < 10 || cls > 35)) return false;
  return !(cp == kBreve && previous == kCyrillicI);
}

// Decodes one code point at `at`; invalid bytes read as U+FFFD, one byte at a time.
std::size_t Decode(std::string_view text, std::size_t at, utf8proc_int32_t& cp) {
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at);
  utf8proc_ssize_t used =
      utf8proc_iterate(bytes, static_cast<utf8proc_ssize_t>(text.size() - at), &cp);
  if (used <= 0) {
    cp = 0xFFFD;
    return 1;
  }
  return static_cast<std::size_t>(used);
}

// Folds `text` onto `out`; with `map`, records for every byte written the offset in `text` of the
// code point it came from.
void AppendFolded(std::string_view text, std::string& out, std::vector<std::uint32_t>* map) {
  utf8proc_int32_t previous = 0;
  utf8proc_int32_t parts[32];
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte));
      if (map) map->push_back(static_cast<std::uint32_t>(at));
      previous = byte;
      ++at;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const std::size_t used = Decode(text, at, cp);
    int boundclass = UTF8PROC_BOUNDCLASS_START;
    utf8proc_ssize_t count = utf8proc_decompose_char(cp, parts, 32, kFoldOptions, &boundclass);
    if (count < 0 || count > 32) {
      parts[0] = cp;
      count = 1;
    }
    for (utf8proc_ssize_t k = 0; k < count; ++k) {
      if (IsDroppedMark(parts[k], previous)) continue;
      if (parts[k] == kBreve && previous == kCyrillicI) {
        // й stays one letter, so that и typed at the end of a word does not find it.
        out.resize(out.size() - 2);
        out += "\u0439";
        previous = kShortI;
        continue;
      }
      utf8proc_uint8_t encoded[4];
      const utf8proc_ssize_t size = utf8proc_encode_char(parts[k], encoded);
      out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
      if (map)
        map->insert(map->end(), static_cast<std::size_t>(size), static_cast<std::uint32_t>(at));
      previous = parts[k];
    }
    at += used;
  }
}

bool IsMark(utf8proc_int32_t cp) {
  const auto category = utf8proc_category(cp);
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME;
}

std::size_t NextCodePoint(std::string_view text, std::size_t at) {
  utf8proc_int32_t cp = 0;
  return at + Decode(text, at, cp);
}

std::size_t PreviousCodePoint(std::string_view text, std::size_t at) {
  std::size_t back = at - 1;
  while (back > 0 && at - back < 4 && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80)
    --back;
  return back;
}

bool MarkAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return false;
  utf8proc_int32_t cp = 0;
  Decode(text, at, cp);
  return IsMark(cp);
}

// Past the marks that belong to the letter before `at`.
std::size_t SkipMarks(std::string_view text, std::size_t at) {
  while (MarkAt(text, at)) at = NextCodePoint(text, at);
  return at;
}

// The text with line breaks and tabs as spaces.
void AppendOneLine(std::string_view text, std::string& out) {
  for (char c : text) out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
}

bool Contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFolded(text, out, nullptr);
  return out;
}

std::vector<std::string> SearchWords(std::string_view query) {
  const std::string folded = FoldForSearch(query);
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < folded.size()) {
    const std::size_t start = folded.find_first_not_of(std::string_view(" \t\n\r\f\v\0", 7), at);
    if (start == std::string::npos) break;
    std::size_t end = folded.find_first_of(std::string_view(" \t\n\r\f\v\0", 7), start);
    if (end == std::string::npos) end = folded.size();
    std::string word = folded.substr(start, end - start);
    if (std::find(words.begin(), words.end(), word) == words.end())
      words.push_back(std::move(word));
    at = end;
  }
  return words;
}

bool NoteSearchIndex::SameText(const SharedString& a, const SharedString& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a.has_value()) return true;
  return a->data() == b->data() && a->size() == b->size();
}

NoteSearchIndex::Note NoteSearchIndex::MakeNote(const Notes& note) {
  Note made;
  made.title = note.shorttext;
  made.text = note.fulltext;
  if (note.shorttext) AppendFolded(*note.shorttext, made.folded, nullptr);
  made.titleSize = static_cast<std::uint32_t>(made.folded.size());
  made.folded.push_back('\0');
  if (note.fulltext) AppendFolded(*note.fulltext, made.folded, nullptr);
  made.folded.shrink_to_fit();
  return made;
}

bool NoteSearchIndex::SyncNotes(Cat& cat, const std::vector<Notes>* notes) {
  const std::size_t count = notes ? notes->size() : 0;
  std::vector<Note>& old = cat.notes;
  auto same = [&](std::size_t i, std::size_t j) {
    return SameText(old[i].title, (*notes)[j].shorttext) &&
           SameText(old[i].text, (*notes)[j].fulltext);
  };
  bool changed = old.size() != count;
  std::vector<Note> fresh;
  fresh.reserve(count);
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks both lists together, so a note put in or taken out keeps the rest from being refolded.
  while (j < count) {
    if (i < old.size() && same(i, j)) {
      fresh.push_back(std::move(old[i++]));
      ++j;
      continue;
    }
    changed = true;
    if (i + 1 < old.size() && same(i + 1, j)) {
      ++i;
      continue;
    }
    fresh.push_back(MakeNote((*notes)[j]));
    const bool inserted = i < old.size() && j + 1 < count && same(i, j + 1);
    if (!inserted) ++i;
    ++j;
  }
  old = std::move(fresh);
  return changed;
}

bool NoteSearchIndex::Sync(const NotesData& data) {
  const std::size_t count = data._Cat ? data._Cat->size() : 0;
  bool changed = cats_.size() != count;
  std::vector<Cat> fresh(count);
  std::vector<bool> taken(cats_.size(), false);
  auto sameFirst = [&](std::size_t k, const Category& category) {
    return !cats_[k].notes.empty() && category._Note && !category._Note->empty() &&
           SameText(cats_[k].notes.front().title, category._Note->front().shorttext) &&
           SameText(cats_[k].notes.front().text, category._Note->front().fulltext);
  };
  for (std::size_t c = 0; c < count; ++c) {
    const Category& category = (*data._Cat)[c];
    // A category that moved (one before it was deleted) keeps its folded notes: it is found by
    // its first note.
    std::size_t from = c < cats_.size() ? c : cats_.size();
    if (from < cats_.size() && !sameFirst(from, category)) {
      for (std::size_t k = 0; k < cats_.size(); ++k) {
        if (!taken[k] && sameFirst(k, category)) {
          from = k;
          break;
        }
      }
    }
    if (from < cats_.size() && taken[from]) from = cats_.size();
    Cat& cat = fresh[c];
    if (from < cats_.size()) {
      taken[from] = true;
      if (from != c) changed = true;
      cat = std::move(cats_[from]);
    }
    if (!SameText(cat.name, category.name)) {
      cat.name = category.name;
      cat.folded = category.name ? FoldForSearch(*category.name) : std::string();
      changed = true;
    }
    if (SyncNotes(cat, category._Note.get())) changed = true;
  }
  cats_ = std::move(fresh);
  return changed;
}

bool NoteSearchIndex::Matches(const Cat& cat, const Note& note,
                              const std::vector<std::string>& words, bool& inTitle) {
  inTitle = true;
  for (const std::string& word : words) {
    const std::size_t at = note.folded.find(word);
    if (at != std::string::npos && at < note.titleSize) continue;
    inTitle = false;
    if (at == std::string::npos && !Contains(cat.folded, word)) return false;
  }
  return true;
}

std::vector<SearchHit> NoteSearchIndex::TitlesFirst(std::vector<SearchHit> hits) {
  std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
    if (a.inTitle != b.inTitle) return a.inTitle;
    return std::pair(a.category, a.note) < std::pair(b.category, b.note);
  });
  return hits;
}

std::vector<SearchHit> NoteSearchIndex::Find(const std::vector<std::string>& words) const {
  std::vector<SearchHit> hits;
  if (words.empty()) return hits;
  // The longest word rules out the most notes; the others are checked only where it is.
  const std::string& key = *std::max_element(
      words.begin(), words.end(),
      [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (std::size_t c = 0; c < cats_.size(); ++c) {
    const Cat& cat = cats_[c];
    const bool inName = Contains(cat.folded, key);
    for (std::size_t n = 0; n < cat.notes.size(); ++n) {
      const Note& note = cat.notes[n];
      if (!inName && !Contains(note.folded, key)) continue;
      bool inTitle = false;
      if (Matches(cat, note, words, inTitle)) {
        hits.push_back({static_cast<int>(c), static_cast<int>(n), inTitle});
      }
    }
  }
  return TitlesFirst(std::move(hits));
}

std::vector<SearchHit> NoteSearchIndex::Refine(const std::vector<SearchHit>& candidates,
                                               const std::vector<std::string>& words) const {
  std::vector<SearchHit> hits;
  if (words.empty()) return hits;
  for (const SearchHit& candidate : candidates) {
    if (candidate.category < 0 || static_cast<std::size_t>(candidate.category) >= cats_.size())
      continue;
    const Cat& cat = cats_[static_cast<std::size_t>(candidate.category)];
    if (candidate.note < 0 || static_cast<std::size_t>(candidate.note) >= cat.notes.size())
      continue;
    bool inTitle = false;
    if (Matches(cat, cat.notes[static_cast<std::size_t>(candidate.note)], words, inTitle)) {
      hits.push_back({candidate.category, candidate.note, inTitle});
    }
  }
  return TitlesFirst(std::move(hits));
}

bool NoteSearch::Sync(const NotesData& data) {
  if (!index_.Sync(data)) return false;
  haveLast_ = false;
  return true;
}

const std::vector<SearchHit>& NoteSearch::Find(std::string_view query) {
  std::vector<std::string> words = SearchWords(query);
  // Narrowing: every earlier word lies inside one of the new ones, so no note outside the
  // earlier hits can match.
  const bool narrows =
      haveLast_ && !lastWords_.empty() &&
      std::all_of(lastWords_.begin(), lastWords_.end(), [&](const std::string& old) {
        return std::any_of(words.begin(), words.end(),
                           [&](const std::string& word) { return Contains(word, old); });
      });
  lastHits_ = narrows ? index_.Refine(lastHits_, words) : index_.Find(words);
  lastWords_ = std::move(words);
  haveLast_ = true;
  return lastHits_;
}

std::string SearchSnippet(std::string_view text, const std::vector<std::string>& words,
                          std::size_t width) {
  std::string folded;
  std::vector<std::uint32_t> map;
  folded.reserve(text.size());
  map.reserve(text.size());
  AppendFolded(text, folded, &map);
  map.push_back(static_cast<std::uint32_t>(text.size()));

  std::size_t found = std::string::npos;
  std::size_t foundEnd = 0;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    const std::size_t at = folded.find(word);
    if (at < found) {
      found = at;
      foundEnd = at + word.size();
    }
  }

  std::string out;
  if (found == std::string::npos) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < width && end < text.size(); ++n) end = NextCodePoint(text, end);
    end = SkipMarks(text, end);
    AppendOneLine(text.substr(0, end), out);
    if (end < text.size()) out += "…";
    return out;
  }

  const std::size_t start = map[found];
  // The end of the code point the match's last byte came from, with the marks on that letter.
  const std::size_t end = SkipMarks(text, NextCodePoint(text, map[foundEnd - 1]));
  std::size_t matchChars = 0;
  for (std::size_t at = start; at < end; at = NextCodePoint(text, at)) ++matchChars;
  const std::size_t room = width > matchChars ? width - matchChars : 0;

  std::size_t before = start;
  for (std::size_t n = 0; n < room / 3 && before > 0; ++n) before = PreviousCodePoint(text, before);
  while (before > 0 && MarkAt(text, before)) before = PreviousCodePoint(text, before);
  std::size_t usedBefore = 0;
  for (std::size_t at = before; at < start; at = NextCodePoint(text, at)) ++usedBefore;
  std::size_t after = end;
  for (std::size_t n = usedBefore; n < room && after < text.size(); ++n)
    after = NextCodePoint(text, after);
  after = SkipMarks(text, after);

  if (before > 0) out += "…";
  AppendOneLine(text.substr(before, start - before), out);
  out += "«";
  AppendOneLine(text.substr(start, end - start), out);
  out += "»";
  AppendOneLine(text.substr(end, after - end), out);
  if (after < text.size()) out += "…";
  return out;
}

}  // namespace vn
