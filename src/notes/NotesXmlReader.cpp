#include "notes/NotesXmlReader.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vn {

// The notes file is read in one pass over its bytes, building the records as the elements go by:
// no tree of the document is held beside them, so a large file costs its bytes and its records.
// The texts are decoded in place in the buffer (a decoded text is never longer than its markup)
// and the records view them there. Lists grow as their entries arrive, never sized by looking
// ahead: each byte is looked at a bounded number of times, and a list holds room only for the
// records it has.

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool AllSpace(std::string_view text) {
  for (char c : text)
    if (!IsXmlSpace(c)) return false;
  return true;
}

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Appends the UTF-8 form of a code point; false for one beyond Unicode.
bool AppendUtf8(std::uint32_t cp, char*& out) {
  auto put = [&out](std::uint32_t byte) { *out++ = static_cast<char>(byte); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    return false;
  }
  return true;
}

// Decodes a reference at `in` ("&amp;", "&#65;", "&#x41;") into `out`; returns the length of the
// markup it read, or 0 for an ampersand that starts no reference we know, which stays as it is.
size_t DecodeReference(std::string_view in, char*& out) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [markup, c] : kNamed)
    if (in.substr(0, markup.size()) == markup) {
      *out++ = c;
      return markup.size();
    }
  if (in.size() < 4 || in[1] != '#') return 0;
  const bool hex = in[2] == 'x';
  const size_t digits = hex ? 3 : 2;
  // A reference is short; looking no further keeps a run of "&#" without ";" linear.
  const size_t semicolon = in.substr(0, 40).find(';', digits);
  if (semicolon == std::string_view::npos || semicolon == digits) return 0;
  std::uint32_t cp = 0;
  auto [end, error] = std::from_chars(in.data() + digits, in.data() + semicolon, cp, hex ? 16 : 10);
  if (error != std::errc() || end != in.data() + semicolon) return 0;
  char* at = out;
  if (!AppendUtf8(cp, at)) return 0;
  out = at;
  return semicolon + 1;
}

// Line ends as XML reads them: CR LF and a lone CR are LF.
void CopyWithLineEnds(std::string_view in, char*& out) {
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      *out++ = '\n';
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      *out++ = in[i];
    }
  }
}

// What an open element is to the records.
enum class Role { Other, Root, CategoryList, Category, NoteList, Note, IntField, TextField };

struct Open {
  std::string_view name;
  Role role = Role::Other;
  bool hasDefault = false;  // a default namespace is in scope
  std::int32_t* intField = nullptr;
  SharedString* textField = nullptr;
  // The element's own text: its runs of character data and CDATA, in order.
  std::string_view firstRun;
  std::optional<std::string> joined;  // from the second run on
  bool hasRun = false;

  void AddRun(std::string_view run) {
    if (!hasRun) {
      firstRun = run;
      hasRun = true;
    } else {
      if (!joined) joined.emplace(firstRun);
      joined->append(run);
    }
  }
  std::string_view Text() const { return joined ? std::string_view(*joined) : firstRun; }
};

std::int32_t IntOf(std::string_view name, std::string_view text) {
  std::string_view digits = text;
  while (!digits.empty() && IsXmlSpace(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && IsXmlSpace(digits.back())) digits.remove_suffix(1);
  // from_chars takes "-" but not "+".
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw NotesXmlError("<" + std::string(name) + "> holds \"" + std::string(text.substr(0, 40)) +
                        (text.size() > 40 ? "…" : "") + "\", which is not a 32-bit integer");
  return value;
}

class Reader {
 public:
  // `text` lies inside what `owner` keeps alive.
  Reader(std::shared_ptr<const void> owner, char* text, size_t size)
      : owner_(std::move(owner)), base_(text), text_(text, size) {}

  NotesData Read() {
    // XML cannot hold NUL, and our writer never writes one: the document ends at the first,
    // so a file with zeros after its end (as a crash may leave a file behind) still reads.
    text_ = text_.substr(0, text_.find('\0'));
    ReadOwnForm();
    while (at_ < text_.size()) {
      if (text_[at_] == '<')
        Markup();
      else
        CharacterData();
    }
    if (!open_.empty())
      Malformed("the element <" + std::string(open_.back().name) + "> is not closed");
    // As for a document tree, what stands beside the root is looked at first, then the root,
    // then what the records hold.
    if (textOutside_) throw NotesXmlError("not well-formed XML: text outside the root element");
    if (roots_ == 0) throw NotesXmlError("not well-formed XML: no root element");
    if (roots_ > 1) throw NotesXmlError("not well-formed XML: more than one root element");
    if (rootError_) throw NotesXmlError(*rootError_);
    if (contentError_) throw NotesXmlError(*contentError_);
    return std::move(data_);
  }

 private:
  // A text element as this app writes it, not yet decoded.
  struct OwnText {
    bool present = false;
    std::string_view raw;
  };

  // The file as this app writes it (one line, each record's elements once and in their order,
  // no comments or white space between tags) is read here by matching its fixed tags, which costs
  // a fraction of the general reading. It stops at the first thing it does not expect, at the
  // start of a record whose texts it has not decoded yet, with the state the general reading
  // would have had there; that reading goes on from it.
  void ReadOwnForm() {
    static constexpr std::string_view kHead =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><NotesData "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><_Cat>";
    if (!text_.starts_with(kHead)) return;
    at_ = kHead.size();
    roots_ = 1;
    Enter("NotesData", Role::Root);
    data_._Cat = std::make_shared<std::vector<Category>>();
    Enter("_Cat", Role::CategoryList);
    while (OwnCategory()) {
    }
    if (open_.size() == 2 && Skip(at_, "</_Cat>")) {
      open_.pop_back();
      if (Skip(at_, "</NotesData>")) open_.pop_back();
    }
  }

  void Enter(std::string_view name, Role role) {
    Open& element = open_.emplace_back();
    element.name = name;
    element.role = role;
  }

  bool Skip(size_t& at, std::string_view markup) const {
    if (text_.compare(at, markup.size(), markup) != 0) return false;
    at += markup.size();
    return true;
  }

  // Digits with an optional minus sign, as written: anything else is left to the general reading.
  bool OwnInt(size_t& at, std::int32_t& value) const {
    const char* const first = text_.data() + at;
    const char* const last = text_.data() + text_.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == last || *end != '<') return false;
    at += static_cast<size_t>(end - first);
    return true;
  }

  // `<tag>text</tag>`, `<tag />` or nothing.
  bool OwnTextField(size_t& at, std::string_view open, std::string_view close,
                    std::string_view empty, OwnText& text) const {
    if (Skip(at, empty)) {
      text.present = true;
      return true;
    }
    if (!Skip(at, open)) return true;
    const size_t end = text_.find('<', at);
    if (end == std::string_view::npos) return false;
    text = {true, text_.substr(at, end - at)};
    at = end;
    return Skip(at, close);
  }

  SharedString Take(const OwnText& text) {
    if (!text.present) return SharedString();
    if (AllSpace(text.raw)) return SharedString(nullptr, std::string_view());
    const std::string_view decoded = Decoded(text.raw);
    if (AllSpace(decoded)) return SharedString(nullptr, std::string_view());
    return SharedString(owner_, decoded);
  }

  // One category; false where it, or what follows it, is not in the form written here.
  bool OwnCategory() {
    size_t at = at_;
    std::int32_t menu = 0, color = 0;
    OwnText name;
    if (!Skip(at, "<Category><menu>") || !OwnInt(at, menu) || !Skip(at, "</menu><color>") ||
        !OwnInt(at, color) || !Skip(at, "</color>") ||
        !OwnTextField(at, "<name>", "</name>", "<name />", name))
      return false;
    const bool emptyList = Skip(at, "<_Note />");
    const bool list = emptyList || Skip(at, "<_Note>");
    Category& category = data_._Cat->emplace_back();
    category.menu = menu;
    category.color = color;
    category.name = Take(name);
    Enter("Category", Role::Category);
    if (list) category._Note = std::make_shared<std::vector<Notes>>();
    at_ = at;
    if (list && !emptyList) {
      Enter("_Note", Role::NoteList);
      while (OwnNote(*category._Note)) {
      }
      if (!Skip(at_, "</_Note>")) return false;
      open_.pop_back();
    }
    if (!Skip(at_, "</Category>")) return false;
    open_.pop_back();
    return true;
  }

  bool OwnNote(std::vector<Notes>& notes) {
    size_t at = at_;
    std::int32_t menu = 0, color = 0;
    OwnText shorttext, fulltext;
    if (!Skip(at, "<Notes><menu>") || !OwnInt(at, menu) || !Skip(at, "</menu><color>") ||
        !OwnInt(at, color) || !Skip(at, "</color>") ||
        !OwnTextField(at, "<shorttext>", "</shorttext>", "<shorttext />", shorttext) ||
        !OwnTextField(at, "<fulltext>", "</fulltext>", "<fulltext />", fulltext) ||
        !Skip(at, "</Notes>"))
      return false;
    notes.push_back({menu, color, Take(shorttext), Take(fulltext)});
    at_ = at;
    return true;
  }

  [[noreturn]] void Malformed(const std::string& what) const {
    throw NotesXmlError("not well-formed XML at byte " + std::to_string(at_) + ": " + what);
  }

  bool At(std::string_view markup) const { return text_.substr(at_, markup.size()) == markup; }

  // Moves past the next `terminator`, or fails with `what`.
  size_t Through(std::string_view terminator, const char* what) {
    const size_t found = text_.find(terminator, at_);
    if (found == std::string_view::npos) Malformed(what);
    at_ = found + terminator.size();
    return found;
  }

  void SkipSpace() {
    while (at_ < text_.size() && IsXmlSpace(text_[at_])) ++at_;
  }

  std::string_view Name() {
    const size_t start = at_;
    if (at_ >= text_.size() || !IsNameStart(text_[at_])) Malformed("a name was expected");
    while (at_ < text_.size() && IsNameChar(text_[at_])) ++at_;
    return text_.substr(start, at_ - start);
  }

  // The buffer at a position of the text, where a run already read is decoded.
  char* Writable(size_t offset) const { return base_ + offset; }

  void Markup() {
    if (At("<!--")) {
      at_ += 4;
      Through("-->", "a comment is not closed");
    } else if (At("<![CDATA[")) {
      at_ += 9;
      const size_t start = at_;
      const size_t end = Through("]]>", "a CDATA section is not closed");
      char* out = Writable(start);
      char* const from = out;
      CopyWithLineEnds(text_.substr(start, end - start), out);
      Run(std::string_view(from, static_cast<size_t>(out - from)));
    } else if (At("<?")) {
      at_ += 2;
      Name();  // its target
      Through("?>", "a processing instruction is not closed");
    } else if (At("<!DOCTYPE")) {
      if (!open_.empty()) Malformed("a document type inside an element");
      Doctype();
    } else if (At("</")) {
      EndTag();
    } else {
      StartTag();
    }
  }

  // The document type, internal subset included, is skipped: no entity it declares is used.
  void Doctype() {
    at_ += 9;
    int depth = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"' || c == '\'') {
        const size_t close = text_.find(c, at_ + 1);
        if (close == std::string_view::npos) break;
        at_ = close + 1;
        continue;
      }
      if (At("<!--")) {
        at_ += 4;
        Through("-->", "a comment is not closed");
        continue;
      }
      ++at_;
      if (c == '[') ++depth;
      if (c == ']') --depth;
      if (c == '>' && depth <= 0) return;
    }
    Malformed("the document type is not closed");
  }

  void EndTag() {
    at_ += 2;
    const std::string_view name = Name();
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != '>') Malformed("an end tag is not closed");
    ++at_;
    if (open_.empty() || open_.back().name != name)
      Malformed("the end tag </" + std::string(name) + "> matches no open element");
    Close();
  }

  void StartTag() {
    ++at_;
    const std::string_view name = Name();
    std::optional<bool> xmlnsEmpty;  // the first xmlns attribute, as in a document tree
    for (;;) {
      const size_t before = at_;
      SkipSpace();
      if (at_ >= text_.size()) Malformed("a start tag is not closed");
      if (text_[at_] == '>' || text_[at_] == '/') break;
      if (at_ == before) Malformed("attributes must be separated by white space");
      const std::string_view attribute = Name();
      SkipSpace();
      if (at_ >= text_.size() || text_[at_] != '=') Malformed("an attribute has no value");
      ++at_;
      SkipSpace();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
        Malformed("an attribute value is not quoted");
      const char quote = text_[at_++];
      const size_t close = text_.find(quote, at_);
      if (close == std::string_view::npos) Malformed("an attribute value is not closed");
      if (attribute == "xmlns" && !xmlnsEmpty) xmlnsEmpty = close == at_;
      at_ = close + 1;
    }
    bool selfClosing = false;
    if (text_[at_] == '/') {
      ++at_;
      if (at_ >= text_.size() || text_[at_] != '>') Malformed("a start tag is not closed");
      selfClosing = true;
    }
    ++at_;
    OpenElement(name, xmlnsEmpty);
    if (selfClosing) Close();
  }

  void OpenElement(std::string_view name, std::optional<bool> xmlnsEmpty) {
    const bool parentDefault = !open_.empty() && open_.back().hasDefault;
    const bool hasDefault = xmlnsEmpty ? !*xmlnsEmpty : parentDefault;
    const bool ours = !hasDefault && name.find(':') == std::string_view::npos;
    Open element;
    element.name = name;
    element.role = Role::Other;
    element.hasDefault = hasDefault;
    if (open_.empty()) {
      if (++roots_ == 1) {
        if (name != "NotesData")
          rootError_ = "the root element is <" + std::string(name) + ">, not <NotesData>";
        else if (!ours)
          rootError_ = "the root element <NotesData> is in a namespace";
        else
          element.role = Role::Root;
      }
    } else if (ours) {
      Place(open_.back(), element);
    }
    open_.push_back(std::move(element));
  }

  // What a child named `child.name` of `parent` is to the records.
  void Place(Open& parent, Open& child) {
    const std::string_view name = child.name;
    switch (parent.role) {
      case Role::Root:
        if (name == "_Cat") {
          data_._Cat = std::make_shared<std::vector<Category>>();
          child.role = Role::CategoryList;
        }
        return;
      case Role::CategoryList:
        if (name == "Category") {
          data_._Cat->emplace_back();
          child.role = Role::Category;
        }
        return;
      case Role::Category: {
        Category& category = data_._Cat->back();
        if (name == "menu") Field(child, category.menu);
        if (name == "color") Field(child, category.color);
        if (name == "name") Field(child, category.name);
        if (name == "_Note") {
          category._Note = std::make_shared<std::vector<Notes>>();
          child.role = Role::NoteList;
        }
        return;
      }
      case Role::NoteList:
        if (name == "Notes") {
          data_._Cat->back()._Note->emplace_back();
          child.role = Role::Note;
        }
        return;
      case Role::Note: {
        Notes& note = data_._Cat->back()._Note->back();
        if (name == "menu") Field(child, note.menu);
        if (name == "color") Field(child, note.color);
        if (name == "shorttext") Field(child, note.shorttext);
        if (name == "fulltext") Field(child, note.fulltext);
        return;
      }
      default:
        return;
    }
  }

  static void Field(Open& element, std::int32_t& field) {
    element.role = Role::IntField;
    element.intField = &field;
  }
  static void Field(Open& element, SharedString& field) {
    element.role = Role::TextField;
    element.textField = &field;
  }

  void Close() {
    Open& element = open_.back();
    if (element.role == Role::IntField) {
      try {
        *element.intField = IntOf(element.name, element.Text());
      } catch (const NotesXmlError& e) {
        if (!contentError_) contentError_ = e.what();
      }
    } else if (element.role == Role::TextField) {
      // Absent only when the element is; white space alone reads as the empty text.
      if (!element.hasRun || AllSpace(element.Text()))
        *element.textField = SharedString(nullptr, std::string_view());
      else if (element.joined)
        *element.textField = SharedString(std::move(*element.joined));
      else
        *element.textField = SharedString(owner_, element.firstRun);
    }
    open_.pop_back();
  }

  // A run of character data up to the next markup, decoded in place. Runs of white space only
  // between tags are not text.
  void CharacterData() {
    const size_t start = at_;
    const size_t end = std::min(text_.find('<', at_), text_.size());
    at_ = end;
    const std::string_view raw = text_.substr(start, end - start);
    if (AllSpace(raw)) return;
    Run(Decoded(raw));
  }

  // `raw`, a run of the text, with its references and line ends decoded in place. Most texts
  // have neither, and are left as they are.
  std::string_view Decoded(std::string_view raw) {
    auto next = [raw](char c, size_t from) {
      const void* found = std::memchr(raw.data() + from, c, raw.size() - from);
      return found ? static_cast<size_t>(static_cast<const char*>(found) - raw.data()) : raw.size();
    };
    size_t amp = next('&', 0), cr = next('\r', 0);
    size_t i = std::min(amp, cr);
    if (i == raw.size()) return raw;
    char* const from = Writable(static_cast<size_t>(raw.data() - text_.data()));
    char* out = from + i;
    while (i < raw.size()) {
      const size_t special = std::min(amp, cr);
      std::memmove(out, raw.data() + i, special - i);
      out += special - i;
      i = special;
      if (i == raw.size()) break;
      if (raw[i] == '&') {
        const size_t used = DecodeReference(raw.substr(i), out);
        if (used == 0) *out++ = raw[i];
        i += used == 0 ? 1 : used;
        amp = next('&', i);
      } else {
        *out++ = '\n';
        i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
      }
      if (cr < i) cr = next('\r', i);
    }
    return std::string_view(from, static_cast<size_t>(out - from));
  }

  void Run(std::string_view run) {
    if (open_.empty()) {
      textOutside_ = true;
      return;
    }
    Open& element = open_.back();
    if (element.role == Role::IntField || element.role == Role::TextField) element.AddRun(run);
  }

  std::shared_ptr<const void> owner_;
  char* base_;
  std::string_view text_;  // the document after its byte-order mark
  size_t at_ = 0;
  std::vector<Open> open_;
  NotesData data_;
  int roots_ = 0;
  bool textOutside_ = false;
  std::optional<std::string> rootError_;
  std::optional<std::string> contentError_;
};

}  // namespace

std::string_view StripBom(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

NotesData ReadNotesXml(std::string_view text) {
  return ReadNotesXmlInPlace(std::make_shared<std::string>(StripBom(text)));
}

NotesData ReadNotesXmlInPlace(std::shared_ptr<std::string> bytes) {
  char* const data = bytes->data();
  const size_t size = bytes->size();
  return ReadNotesXmlInPlace(std::shared_ptr<char>(std::move(bytes), data), size);
}

NotesData ReadNotesXmlInPlace(std::shared_ptr<char> bytes, size_t size) {
  const size_t skipped = size - StripBom(std::string_view(bytes.get(), size)).size();
  char* const text = bytes.get() + skipped;
  Reader reader(std::move(bytes), text, size - skipped);
  return reader.Read();
}

}  // namespace vn
