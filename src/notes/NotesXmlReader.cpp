#include "notes/NotesXmlReader.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include <pugixml.hpp>

namespace vn {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsXmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when `element` is in no namespace, given whether its parent's scope has a default
// namespace: a prefixed name always has one, and an xmlns attribute sets or clears the default.
bool InNoNamespace(const pugi::xml_node& element, bool parentHasDefault, bool& hasDefault) {
  hasDefault = parentHasDefault;
  if (auto xmlns = element.attribute("xmlns")) hasDefault = *xmlns.value() != '\0';
  return !hasDefault && std::strchr(element.name(), ':') == nullptr;
}

// Calls visit(child, childHasDefault) for each child element named `name` in no namespace.
template <class Visit>
void ForEachChild(const pugi::xml_node& parent, bool parentHasDefault, const char* name,
                  Visit visit) {
  for (pugi::xml_node child : parent.children(name)) {
    bool hasDefault = false;
    if (InNoNamespace(child, parentHasDefault, hasDefault)) visit(child, hasDefault);
  }
}

// The parsed document and the buffer it was parsed in, which the texts read from it keep alive.
struct Source {
  std::shared_ptr<const std::string> buffer;

  bool Holds(const char* p) const {
    return p >= buffer->data() && p <= buffer->data() + buffer->size();
  }
};

// The element's character data: its own value (the first run, embedded by the parser) and the
// text and CDATA children after it, which comments or CDATA sections split off.
std::string Concatenated(const pugi::xml_node& element) {
  std::string text = element.value();
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

bool HasTextChildren(const pugi::xml_node& element) {
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return true;
  return false;
}

bool AllSpace(std::string_view text) {
  for (char c : text)
    if (!IsXmlSpace(c)) return false;
  return true;
}

// A text in one run is a view of the buffer; only split ones are put together in a string.
SharedString TextOf(const pugi::xml_node& element, const Source& source) {
  if (!HasTextChildren(element)) {
    const std::string_view run = element.value();
    if (AllSpace(run)) return SharedString(nullptr, std::string_view());
    if (source.Holds(run.data())) return SharedString(source.buffer, run);
    return SharedString(std::string(run));
  }
  std::string text = Concatenated(element);
  if (AllSpace(text)) text.clear();
  return SharedString(std::move(text));
}

std::int32_t IntOf(const pugi::xml_node& element) {
  const std::string text = Concatenated(element);
  std::string_view digits = text;
  while (!digits.empty() && IsXmlSpace(digits.front())) digits.remove_prefix(1);
  while (!digits.empty() && IsXmlSpace(digits.back())) digits.remove_suffix(1);
  // from_chars takes "-" but not "+".
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    throw NotesXmlError("<" + std::string(element.name()) + "> holds \"" + text.substr(0, 40) +
                        (text.size() > 40 ? "…" : "") + "\", which is not a 32-bit integer");
  return value;
}

void ReadField(const pugi::xml_node& parent, bool ns, const char* name, std::int32_t& field) {
  ForEachChild(parent, ns, name, [&](const pugi::xml_node& e, bool) { field = IntOf(e); });
}

void ReadField(const pugi::xml_node& parent, bool ns, const char* name, SharedString& field,
               const Source& source) {
  ForEachChild(parent, ns, name, [&](const pugi::xml_node& e, bool) { field = TextOf(e, source); });
}

Notes ReadNote(const pugi::xml_node& element, bool ns, const Source& source) {
  Notes note;
  ReadField(element, ns, "menu", note.menu);
  ReadField(element, ns, "color", note.color);
  ReadField(element, ns, "shorttext", note.shorttext, source);
  ReadField(element, ns, "fulltext", note.fulltext, source);
  return note;
}

// The number of child elements named `name`, to size an array once.
size_t CountChildren(const pugi::xml_node& parent, const char* name) {
  size_t count = 0;
  for ([[maybe_unused]] pugi::xml_node child : parent.children(name)) ++count;
  return count;
}

Category ReadCategory(const pugi::xml_node& element, bool ns, const Source& source) {
  Category category;
  ReadField(element, ns, "menu", category.menu);
  ReadField(element, ns, "color", category.color);
  ReadField(element, ns, "name", category.name, source);
  ForEachChild(element, ns, "_Note", [&](const pugi::xml_node& list, bool listNs) {
    auto notes = std::make_shared<std::vector<Notes>>();
    notes->reserve(CountChildren(list, "Notes"));
    ForEachChild(list, listNs, "Notes", [&](const pugi::xml_node& e, bool noteNs) {
      notes->push_back(ReadNote(e, noteNs, source));
    });
    category._Note = std::move(notes);
  });
  return category;
}

// Parsed as a fragment, pugixml keeps whatever stands beside the root; a document has one root
// element and no text outside it.
void RequireSingleRoot(const pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_element) ++elements;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
      throw NotesXmlError("not well-formed XML: text outside the root element");
  }
  if (elements == 0) throw NotesXmlError("not well-formed XML: no root element");
  if (elements > 1) throw NotesXmlError("not well-formed XML: more than one root element");
}

}  // namespace

std::string_view StripBom(std::string_view text) {
  if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

NotesData ReadNotesXml(std::string_view text) {
  return ReadNotesXmlInPlace(std::make_shared<std::string>(StripBom(text)));
}

NotesData ReadNotesXmlInPlace(std::shared_ptr<std::string> bytes) {
  const std::string_view text = StripBom(*bytes);
  const size_t skipped = bytes->size() - text.size();
  pugi::xml_document document;
  // parse_default: escapes and character references, CDATA, and CR LF / lone CR read as LF;
  // whitespace-only text between tags is dropped. No DTD entity is ever expanded. In place, the
  // decoded texts stay in the buffer; embedded, a run of text is its element's value rather than
  // a node of its own, which nearly halves the tree of a notes file.
  pugi::xml_parse_result parsed = document.load_buffer_inplace(
      bytes->data() + skipped, text.size(),
      pugi::parse_default | pugi::parse_fragment | pugi::parse_embed_pcdata, pugi::encoding_utf8);
  if (!parsed)
    throw NotesXmlError(std::string("not well-formed XML at byte ") +
                        std::to_string(parsed.offset) + ": " + parsed.description());
  RequireSingleRoot(document);

  pugi::xml_node root = document.document_element();
  if (std::strcmp(root.name(), "NotesData") != 0)
    throw NotesXmlError("the root element is <" + std::string(root.name()) + ">, not <NotesData>");
  bool rootNs = false;
  if (!InNoNamespace(root, false, rootNs))
    throw NotesXmlError("the root element <NotesData> is in a namespace");

  const Source source{std::move(bytes)};
  NotesData data;
  ForEachChild(root, rootNs, "_Cat", [&](const pugi::xml_node& list, bool listNs) {
    auto categories = std::make_shared<std::vector<Category>>();
    categories->reserve(CountChildren(list, "Category"));
    ForEachChild(list, listNs, "Category", [&](const pugi::xml_node& e, bool categoryNs) {
      categories->push_back(ReadCategory(e, categoryNs, source));
    });
    data._Cat = std::move(categories);
  });
  return data;
}

}  // namespace vn
