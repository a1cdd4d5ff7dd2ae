#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/Lang.h"

namespace vn {

// The interface texts live in gettext catalogues, assets/i18n/<code>.po, one per language: each
// entry is one cell of the string table, its context "group.item", its msgid the English (United
// Kingdom) text and its msgstr the language's; a context that is a name ("search.placeholder")
// is one of the labels of the app's own bars and buttons. An empty or fuzzy msgstr leaves the cell
// without a text of its own, so it shows the English one.

// What is wrong with a catalogue: "<file>:<line>: <what>".
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A cell of the table ("2.10": group 2, item 10), or a label by name ("search.placeholder"),
// whose group and item are -1.
struct CatalogueCell {
  std::string context;
  int group = 0;
  int item = 0;
  std::string source;  // msgid
  std::string text;    // msgstr; empty: no text of its own
};

struct Catalogue {
  std::string name;  // the file's, for messages
  int language = 0;
  std::vector<CatalogueCell> cells;
};

// The catalogue code ("Language:" header and file name) of a language number 1..43, empty for
// any other number.
std::string_view CatalogueCode(int language);

// Reads one catalogue's text; throws CatalogueError for a syntax error, a missing or unknown
// "Language:", a charset other than UTF-8, a context that is no cell or one given twice, plural
// forms.
Catalogue ParseCatalogue(std::string_view text, std::string_view name);

// Every *.po of the folder, in file-name order; throws CatalogueError (also for an unreadable
// file).
std::vector<Catalogue> ReadCatalogues(const std::filesystem::path& dir);

// Checks the catalogues as a set and writes their texts into the table. English (United Kingdom)
// is among them and its cells are the table's: a cell it does not have, a msgid other than its
// text (line breaks at the start and end aside), or a language given twice throws CatalogueError,
// and the table is left as it was.
void FillLanguageTable(Lang& table, const std::vector<Catalogue>& catalogues);

// The catalogues of assets/i18n as they were when the program was built: the table of an engine
// without an assets folder (tests, tools).
const std::vector<Catalogue>& BuiltinCatalogues();

}  // namespace vn
