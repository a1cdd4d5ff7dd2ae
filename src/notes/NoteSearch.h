#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "notes/NotesData.h"
#include "notes/SharedString.h"

namespace vn {

// The form texts are compared in: case folded, compatibility-decomposed (full- and half-width
// forms, ligatures), accents dropped (ё as е, é as e) and ß as ss. Marks that change a letter in
// scripts where they are part of it (Indic viramas and nuktas, Thai vowels and tones, kana voicing)
// and the Cyrillic breve of й are kept. Invalid UTF-8 bytes fold to U+FFFD.
std::string FoldForSearch(std::string_view text);

// The folded words of a query, split at white space, without repeats.
std::vector<std::string> SearchWords(std::string_view query);

// One note that matches every word of a query.
struct SearchHit {
  int category = 0;
  int note = 0;
  // Every word is in the note's title.
  bool inTitle = false;

  bool operator==(const SearchHit&) const = default;
};

// The folded titles, texts and category names of a notes file, kept beside the records. `Sync`
// refolds only the texts that changed since the last call (an edit gives a note a new text), so
// a query never folds the file again.
class NoteSearchIndex {
 public:
  // Brings the folded texts up to date with `data`; returns whether anything changed.
  bool Sync(const NotesData& data);
  // The notes containing every word in their title, text or category name: title matches first,
  // then in category and note order. No words: no notes.
  std::vector<SearchHit> Find(const std::vector<std::string>& words) const;
  // Only those of `candidates` (from an earlier Find) that contain every word.
  std::vector<SearchHit> Refine(const std::vector<SearchHit>& candidates,
                                const std::vector<std::string>& words) const;

 private:
  struct Note {
    SharedString title;
    SharedString text;
    // Where the note lies in its category's `joined`: the folded title, a NUL, the folded text.
    std::size_t start = 0;
    std::uint32_t titleSize = 0;
    std::uint32_t size = 0;
  };
  struct Cat {
    SharedString name;
    std::string folded;
    // The folded notes one after the other, each followed by a NUL, so that one pass over the
    // category finds a word (a word holds no NUL, so no match spans two notes).
    std::string joined;
    std::vector<Note> notes;
    std::string_view Of(const Note& note) const {
      return std::string_view(joined).substr(note.start, note.size);
    }
  };

  static Note AppendNote(const Notes& note, std::string& joined);
  static bool SameText(const SharedString& a, const SharedString& b);
  bool Unchanged(const NotesData& data) const;
  bool SyncNotes(Cat& cat, const std::vector<Notes>* notes);
  // Whether the note holds every word; `inTitle` tells whether all were in its title.
  static bool Matches(const Cat& cat, const Note& note, const std::vector<std::string>& words,
                      bool& inTitle);
  static std::vector<SearchHit> TitlesFirst(std::vector<SearchHit> hits);

  std::vector<Cat> cats_;
};

// Keeps a query's hits so that a query that only narrows the last one (a letter typed at the end
// of a word, a word added) checks the last hits instead of every note.
class NoteSearch {
 public:
  // Syncs the index; a change forgets the kept hits.
  bool Sync(const NotesData& data);
  const std::vector<SearchHit>& Find(std::string_view query);

 private:
  NoteSearchIndex index_;
  std::vector<std::string> lastWords_;
  std::vector<SearchHit> lastHits_;
  bool haveLast_ = false;
};

// One line of `text` around the earliest place where one of `words` is found, the found part
// between « and », at most about `width` characters, cut ends marked with …; line breaks become
// spaces. With no word in the text, the start of the text.
std::string SearchSnippet(std::string_view text, const std::vector<std::string>& words,
                          std::size_t width = 60);

}  // namespace vn
