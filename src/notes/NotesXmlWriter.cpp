#include "notes/NotesXmlWriter.h"

#include <charconv>
#include <string_view>

namespace vn {

namespace {

constexpr std::string_view kHeader =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<NotesData xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// Appends to one buffer; the caller reserves it up front so a large document is not re-copied.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void Raw(std::string_view s) { out_.append(s); }

  void Int(std::string_view tag, std::int32_t value) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    Open(tag);
    out_.append(digits, end);
    Close(tag);
  }

  void Text(std::string_view tag, const std::optional<std::string>& text) {
    if (!text) return;
    if (text->empty()) return Empty(tag);
    Open(tag);
    Escaped(*text);
    Close(tag);
  }

  void Open(std::string_view tag) {
    out_ += '<';
    out_.append(tag);
    out_ += '>';
  }
  void Close(std::string_view tag) {
    out_.append("</");
    out_.append(tag);
    out_ += '>';
  }
  void Empty(std::string_view tag) {
    out_ += '<';
    out_.append(tag);
    out_.append(" />");
  }

 private:
  void Escaped(std::string_view text) {
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      std::string_view replacement;
      switch (text[i]) {
        case '&':
          replacement = "&amp;";
          break;
        case '<':
          replacement = "&lt;";
          break;
        case '>':
          replacement = "&gt;";
          break;
        case '\0':
          break;
        default:
          continue;
      }
      out_.append(text.substr(run, i - run));
      out_.append(replacement);
      run = i + 1;
    }
    out_.append(text.substr(run));
  }

  std::string& out_;
};

size_t TextSize(const std::optional<std::string>& text) {
  return text ? text->size() : 0;
}

// Room for the whole document with a little slack for escapes, so appending never reallocates
// in the common case.
size_t EstimatedSize(const NotesData& data) {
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
  w.Open("Notes");
  w.Int("menu", note.menu);
  w.Int("color", note.color);
  w.Text("shorttext", note.shorttext);
  w.Text("fulltext", note.fulltext);
  w.Close("Notes");
}

void WriteCategory(Writer& w, const Category& category) {
  w.Open("Category");
  w.Int("menu", category.menu);
  w.Int("color", category.color);
  w.Text("name", category.name);
  if (category._Note) {
    if (category._Note->empty()) {
      w.Empty("_Note");
    } else {
      w.Open("_Note");
      for (const Notes& note : *category._Note) WriteNote(w, note);
      w.Close("_Note");
    }
  }
  w.Close("Category");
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
    w.Empty("_Cat");
  } else {
    w.Open("_Cat");
    for (const Category& category : *data._Cat) WriteCategory(w, category);
    w.Close("_Cat");
  }
  w.Close("NotesData");
  return out;
}

}  // namespace vn
