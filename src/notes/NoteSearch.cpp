#include "notes/NoteSearch.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <utf8proc.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vn {

namespace {

constexpr utf8proc_option_t kFoldOptions = static_cast<utf8proc_option_t>(
    UTF8PROC_COMPAT | UTF8PROC_DECOMPOSE | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE | UTF8PROC_LUMP);

constexpr utf8proc_int32_t kCyrillicI = 0x0438;
constexpr utf8proc_int32_t kBreve = 0x0306;
constexpr utf8proc_int32_t kShortI = 0x0439;

constexpr std::size_t kMostRefined = 4096;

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

// Where `word` first is in `text`. Sixteen places at a time are tested for the word's first and
// last byte together (SSE2, in every x86-64), and only where both are there is the rest compared:
// several times the speed of a byte-by-byte search on the short words typed first.
std::size_t FindIn(std::string_view text, std::string_view word) {
  const std::size_t k = word.size();
  if (k == 0) return 0;
  if (k > text.size()) return std::string_view::npos;
  if (k == 1) {
    const void* at = std::memchr(text.data(), word[0], text.size());
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data())
              : std::string_view::npos;
  }
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(word[0]);
  const __m128i last = _mm_set1_epi8(word[k - 1]);
  for (; i + k - 1 + 16 <= text.size(); i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + k - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(text.data() + i + bit + 1, word.data() + 1, k - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  const std::size_t rest = text.substr(i).find(word);
  return rest == std::string_view::npos ? rest : i + rest;
}

bool Contains(std::string_view text, std::string_view word) {
  return FindIn(text, word) != std::string_view::npos;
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

NoteSearchIndex::Note NoteSearchIndex::AppendNote(const Notes& note, std::string& joined) {
  Note made;
  made.title = note.shorttext;
  made.text = note.fulltext;
  made.start = joined.size();
  if (note.shorttext) AppendFolded(*note.shorttext, joined, nullptr);
  made.titleSize = static_cast<std::uint32_t>(joined.size() - made.start);
  joined.push_back('\0');
  if (note.fulltext) AppendFolded(*note.fulltext, joined, nullptr);
  made.size = static_cast<std::uint32_t>(joined.size() - made.start);
  joined.push_back('\0');
  return made;
}

bool NoteSearchIndex::SyncNotes(Cat& cat, const std::vector<Notes>* notes) {
  const std::size_t count = notes ? notes->size() : 0;
  const std::vector<Note>& old = cat.notes;
  auto same = [&](std::size_t i, std::size_t j) {
    return SameText(old[i].title, (*notes)[j].shorttext) &&
           SameText(old[i].text, (*notes)[j].fulltext);
  };
  bool changed = old.size() != count;
  if (!changed) {
    std::size_t k = 0;
    while (k < count && same(k, k)) ++k;
    if (k == count) return false;
  }
  std::vector<Note> fresh;
  fresh.reserve(count);
  std::string joined;
  joined.reserve(cat.joined.size());
  std::size_t i = 0;
  std::size_t j = 0;
  // Walks both lists together, so a note put in or taken out keeps the rest from being refolded:
  // their folded text is copied over.
  while (j < count) {
    if (i < old.size() && same(i, j)) {
      Note kept = old[i++];
      const std::size_t start = joined.size();
      joined.append(cat.Of(kept));
      joined.push_back('\0');
      kept.start = start;
      fresh.push_back(std::move(kept));
      ++j;
      continue;
    }
    changed = true;
    if (i + 1 < old.size() && same(i + 1, j)) {
      ++i;
      continue;
    }
    fresh.push_back(AppendNote((*notes)[j], joined));
    const bool inserted = i < old.size() && j + 1 < count && same(i, j + 1);
    if (!inserted) ++i;
    ++j;
  }
  joined.shrink_to_fit();
  cat.joined = std::move(joined);
  cat.notes = std::move(fresh);
  return true;
}

bool NoteSearchIndex::Unchanged(const NotesData& data) const {
  const std::size_t count = data._Cat ? data._Cat->size() : 0;
  if (cats_.size() != count) return false;
  for (std::size_t c = 0; c < count; ++c) {
    const Category& category = (*data._Cat)[c];
    const Cat& cat = cats_[c];
    const std::size_t notes = category._Note ? category._Note->size() : 0;
    if (!SameText(cat.name, category.name) || cat.notes.size() != notes) return false;
    for (std::size_t n = 0; n < notes; ++n) {
      const Notes& note = (*category._Note)[n];
      if (!SameText(cat.notes[n].title, note.shorttext) ||
          !SameText(cat.notes[n].text, note.fulltext))
        return false;
    }
  }
  return true;
}

bool NoteSearchIndex::Sync(const NotesData& data) {
  // Called every frame while the search is in use: no change costs no allocation.
  if (Unchanged(data)) return false;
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
    const std::size_t at = FindIn(cat.Of(note), word);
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
  std::vector<SearchHit> others;
  auto add = [&](std::size_t c, std::size_t n) {
    bool inTitle = false;
    if (!Matches(cats_[c], cats_[c].notes[n], words, inTitle)) return;
    (inTitle ? hits : others).push_back({static_cast<int>(c), static_cast<int>(n), inTitle});
  };
  for (std::size_t c = 0; c < cats_.size(); ++c) {
    const Cat& cat = cats_[c];
    if (Contains(cat.folded, key)) {
      for (std::size_t n = 0; n < cat.notes.size(); ++n) add(c, n);
      continue;
    }
    // One pass over the category; after a found note it goes on from the next.
    const std::string_view joined(cat.joined);
    std::size_t n = 0;
    std::size_t from = 0;
    while (n < cat.notes.size()) {
      const std::size_t found = FindIn(joined.substr(from), key);
      if (found == std::string_view::npos) break;
      const std::size_t at = from + found;
      while (n < cat.notes.size() && cat.notes[n].start + cat.notes[n].size < at) ++n;
      if (n == cat.notes.size()) break;
      add(c, n);
      from = cat.notes[n].start + cat.notes[n].size;
      ++n;
    }
  }
  // Found in category and note order: the title matches first, each part in that order.
  hits.insert(hits.end(), others.begin(), others.end());
  return hits;
}

std::vector<SearchHit> NoteSearchIndex::Refine(const std::vector<SearchHit>& candidates,
                                               const std::vector<std::string>& words) const {
  // Checking many candidates one by one costs more than one pass over every category.
  if (candidates.size() > kMostRefined) return Find(words);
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
