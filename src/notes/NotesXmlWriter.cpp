/*
 * Turns the notes records into the XML bytes of the notes file, either as one string or as a
 * series of pieces that later saves can reuse. Both ways send each category through WriteCategory
 * and WriteNote, which append to a string through Writer, so the bytes agree whichever way is
 * taken. The pieces are remembered by the address of a category's note array, so a changed note
 * shows up in the next save only if its array was replaced, not edited.
 */
#include "notes/NotesXmlWriter.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace vn {

namespace {

// Stops before the end of the root's start tag, because the root closes with " />" when there is
// no category array and with ">" otherwise.
constexpr std::string_view kHeader =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<NotesData xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// Each tag's three forms as whole strings, so writing one is a single append.
struct Tag {
  std::string_view open, close, empty;
};
// Stringizing the name lets the compiler join the literals: menu gives "<menu>", "</menu>" and
// "<menu />".
#define VN_TAG(name)                               \
  Tag {                                            \
    "<" #name ">", "</" #name ">", "<" #name " />" \
  }
constexpr Tag kCat = VN_TAG(_Cat), kCategory = VN_TAG(Category), kNoteList = VN_TAG(_Note),
              kNotes = VN_TAG(Notes), kMenu = VN_TAG(menu), kColor = VN_TAG(color),
              kName = VN_TAG(name), kShorttext = VN_TAG(shorttext), kFulltext = VN_TAG(fulltext);
#undef VN_TAG

// Appends to one buffer; the caller reserves it up front so a large document is not re-copied.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void Raw(std::string_view s) { out_.append(s); }
  void Open(const Tag& tag) { out_.append(tag.open); }
  void Close(const Tag& tag) { out_.append(tag.close); }
  void Empty(const Tag& tag) { out_.append(tag.empty); }

  void Int(const Tag& tag, std::int32_t value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room. to_chars writes no terminator, hence the append by range.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Open(tag);
    out_.append(digits, end);
    Close(tag);
  }

  void Text(const Tag& tag, const SharedString& text) {
    if (!text) return;
    if (text->empty()) return Empty(tag);
    Open(tag);
    Escaped(*text);
    Close(tag);
  }

 private:
  // "&", "<" and ">" become references; NUL, which XML cannot hold, is dropped.
  void Escaped(std::string_view text) {
    auto special = [](char c) { return c == '&' || c == '<' || c == '>' || c == '\0'; };
    // Copies the run up to the next special character in one append, then the replacement, then
    // goes on behind it. "a<b" gives "a", "&lt;", "b"; when nothing special is left, the run
    // reaches the end and the loop returns.
    for (;;) {
      const size_t run =
          static_cast<size_t>(std::find_if(text.begin(), text.end(), special) - text.begin());
      out_.append(text.substr(0, run));
      if (run == text.size()) return;
      switch (text[run]) {
        case '&':
          out_.append("&amp;");
          break;
        case '<':
          out_.append("&lt;");
          break;
        case '>':
          out_.append("&gt;");
          break;
        default:
          break;
      }
      text.remove_prefix(run + 1);
    }
  }

  std::string& out_;
};

size_t TextSize(const SharedString& text) {
  return text ? text->size() : 0;
}

// Room for the whole document with a little slack for escapes, so appending never reallocates
// in the common case.
size_t EstimatedSize(const NotesData& data) {
  // Upper bounds for the tags plus two numbers of 11 characters each: a note needs at most 109
  // bytes besides its texts, a category 99. A new element in WriteNote or WriteCategory should be
  // counted here and in the overload below.
  constexpr size_t kCategoryMarkup = 120;
  constexpr size_t kNoteMarkup = 130;
  size_t size = kHeader.size() + 32;
  if (!data._Cat) return size;
  for (const Category& category : *data._Cat) {
    size += kCategoryMarkup + TextSize(category.name);
    if (!category._Note) continue;
    for (const Notes& note : *category._Note)
      size += kNoteMarkup + TextSize(note.shorttext) + TextSize(note.fulltext);
  }
  return size + size / 32;
}

void WriteNote(Writer& w, const Notes& note) {
  w.Open(kNotes);
  w.Int(kMenu, note.menu);
  w.Int(kColor, note.color);
  w.Text(kShorttext, note.shorttext);
  w.Text(kFulltext, note.fulltext);
  w.Close(kNotes);
}

void WriteCategory(Writer& w, const Category& category) {
  w.Open(kCategory);
  w.Int(kMenu, category.menu);
  w.Int(kColor, category.color);
  w.Text(kName, category.name);
  if (category._Note) {
    if (category._Note->empty()) {
      w.Empty(kNoteList);
    } else {
      w.Open(kNoteList);
      for (const Notes& note : *category._Note) WriteNote(w, note);
      w.Close(kNoteList);
    }
  }
  w.Close(kCategory);
}

// The same estimate for one category, used when its bytes become a piece of their own.
size_t EstimatedSize(const Category& category) {
  constexpr size_t kCategoryMarkup = 120;
  constexpr size_t kNoteMarkup = 130;
  size_t size = kCategoryMarkup + TextSize(category.name);
  if (category._Note)
    for (const Notes& note : *category._Note)
      size += kNoteMarkup + TextSize(note.shorttext) + TextSize(note.fulltext);
  return size + size / 32;
}

}  // namespace

std::string WriteNotesXml(const NotesData& data) {
  std::string out;
  out.reserve(EstimatedSize(data));
  Writer w(out);
  w.Raw(kHeader);
  if (!data._Cat) {
    w.Raw(" />");
    return out;
  }
  w.Raw(">");
  if (data._Cat->empty()) {
    w.Empty(kCat);
  } else {
    w.Open(kCat);
    for (const Category& category : *data._Cat) WriteCategory(w, category);
    w.Close(kCat);
  }
  w.Raw("</NotesData>");
  return out;
}

platform::FilePieces NotesXmlPieces::Write(const NotesData& data) {
  // Must stay equal to what WriteNotesXml puts around a filled category array. Both are built once
  // and shared by later saves.
  static const auto kOpen = std::make_shared<const std::string>(std::string(kHeader) + "><_Cat>");
  static const auto kClose = std::make_shared<const std::string>("</_Cat></NotesData>");
  // The fixed opening piece holds a full `<_Cat>` tag, which fits neither an absent nor an empty
  // array, so these go through WriteNotesXml.
  if (!data._Cat || data._Cat->empty()) {
    kept_.clear();
    return WriteNotesXml(data);
  }
  platform::FilePieces out;
  out.Add(kOpen);
  // Categories without kept bytes of their own (no notes) go together into one piece.
  std::string loose;
  // The exchange leaves `loose` empty, ready to collect the next run of categories without notes.
  auto flushLoose = [&] {
    if (!loose.empty()) out.Add(std::make_shared<const std::string>(std::exchange(loose, {})));
  };
  std::unordered_map<const std::vector<Notes>*, Kept> next;
  next.reserve(data._Cat->size());
  for (const Category& category : *data._Cat) {
    const std::vector<Notes>* notes = category._Note.get();
    if (!notes || notes->empty()) {
      Writer w(loose);
      WriteCategory(w, category);
      continue;
    }
    // An array alone is not enough for a match, since the category's own fields are in the bytes
    // too: a renamed category with untouched notes is written anew.
    auto found = kept_.find(notes);
    Kept kept;
    if (found != kept_.end() && found->second.menu == category.menu &&
        found->second.color == category.color && found->second.name == category.name) {
      kept = std::move(found->second);
      kept_.erase(found);
    } else if (auto again = next.find(notes);
               again != next.end() && again->second.menu == category.menu &&
               again->second.color == category.color && again->second.name == category.name) {
      // Two categories of this state share one array and the first has already moved the entry out
      // of `kept_`, so it is found in `next`.
      kept = again->second;
    } else {
      std::string bytes;
      bytes.reserve(EstimatedSize(category));
      Writer w(bytes);
      WriteCategory(w, category);
      kept = {category._Note, category.menu, category.color, category.name,
              std::make_shared<const std::string>(std::move(bytes))};
    }
    // Categories collected so far come before this one in the document, so they must be added
    // first.
    flushLoose();
    out.Add(kept.bytes);
    next.insert_or_assign(notes, std::move(kept));
  }
  flushLoose();
  out.Add(kClose);
  // Only what this state used survives; arrays of removed or changed categories are released here.
  kept_ = std::move(next);
  return out;
}

}  // namespace vn
