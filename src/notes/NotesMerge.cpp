#include "notes/NotesMerge.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

namespace vn {

namespace {

constexpr int kNone = -1;
constexpr int kTaken = -2;  // paired already, with the base

using TextKey = std::optional<std::string_view>;

TextKey Key(const SharedString& text) {
  return text ? TextKey(*text) : std::nullopt;
}

// Pairs the still unpaired records of `from` and `to` that have equal keys, the k-th of a key in
// `from` with the k-th in `to`. `key` returns nullopt for a record it does not pair.
template <class T, class KeyOf>
void PairBy(const std::vector<T>& from, const std::vector<T>& to, std::vector<int>& fromTo,
            std::vector<int>& toFrom, KeyOf key) {
  using K = typename std::invoke_result_t<KeyOf, const T&>::value_type;
  std::map<K, std::deque<int>> waiting;
  for (size_t j = 0; j < to.size(); ++j)
    if (toFrom[j] == kNone)
      if (auto k = key(to[j])) waiting[*k].push_back(static_cast<int>(j));
  for (size_t i = 0; i < from.size(); ++i) {
    if (fromTo[i] != kNone) continue;
    auto k = key(from[i]);
    if (!k) continue;
    auto it = waiting.find(*k);
    if (it == waiting.end() || it->second.empty()) continue;
    const int j = it->second.front();
    it->second.pop_front();
    fromTo[i] = j;
    toFrom[j] = static_cast<int>(i);
  }
}

// The same with a test of two records, for the few records the keys left unpaired.
template <class T, class Same>
void PairWhere(const std::vector<T>& from, const std::vector<T>& to, std::vector<int>& fromTo,
               std::vector<int>& toFrom, Same same) {
  for (size_t i = 0; i < from.size(); ++i) {
    if (fromTo[i] != kNone) continue;
    for (size_t j = 0; j < to.size(); ++j) {
      if (toFrom[j] != kNone || !same(from[i], to[j])) continue;
      fromTo[i] = static_cast<int>(j);
      toFrom[j] = static_cast<int>(i);
      break;
    }
  }
}

std::optional<std::tuple<int, int, TextKey, TextKey>> WholeNote(const Notes& note) {
  return std::make_tuple(note.menu, note.color, Key(note.shorttext), Key(note.fulltext));
}

// The pairs of records between two lists: base and one side, or the additions of both sides.
struct Pairing {
  std::vector<int> fromTo, toFrom;
};

template <class T>
Pairing Unpaired(const std::vector<T>& from, const std::vector<T>& to) {
  return {std::vector<int>(from.size(), kNone), std::vector<int>(to.size(), kNone)};
}

void PairNotes(const std::vector<Notes>& from, const std::vector<Notes>& to, Pairing& p,
               bool additions) {
  PairBy(from, to, p.fromTo, p.toFrom, WholeNote);
  PairBy(from, to, p.fromTo, p.toFrom, [](const Notes& n) {
    return n.shorttext ? std::optional<std::string_view>(*n.shorttext) : std::nullopt;
  });
  if (additions) return;
  PairBy(from, to, p.fromTo, p.toFrom, [](const Notes& n) {
    return n.fulltext ? std::optional<std::string_view>(*n.fulltext) : std::nullopt;
  });
}

bool ShareANote(const Category& a, const Category& b) {
  if (!a._Note || !b._Note) return false;
  std::set<std::tuple<int, int, TextKey, TextKey>> notes;
  for (const Notes& note : *a._Note) notes.insert(*WholeNote(note));
  for (const Notes& note : *b._Note)
    if (notes.count(*WholeNote(note))) return true;
  return false;
}

void PairCategories(const std::vector<Category>& from, const std::vector<Category>& to, Pairing& p,
                    bool byNameOnly) {
  PairBy(from, to, p.fromTo, p.toFrom,
         [](const Category& c) { return std::optional<TextKey>(std::in_place, Key(c.name)); });
  if (byNameOnly) return;
  // A category renamed on one side: the same notes, or some of them.
  PairWhere(from, to, p.fromTo, p.toFrom, [](const Category& a, const Category& b) {
    return (a._Note && b._Note && *a._Note == *b._Note) || (!a._Note && !b._Note);
  });
  PairWhere(from, to, p.fromTo, p.toFrom, ShareANote);
}

// True when the records `side` kept of the base are not in the base's order.
bool Reordered(const std::vector<int>& baseToSide) {
  int last = kNone;
  for (int at : baseToSide) {
    if (at < 0) continue;
    if (at < last) return true;
    last = at;
  }
  return false;
}

// What one record of the base or of a side becomes.
struct Entry {
  int base = kNone, ours = kNone, theirs = kNone;
};

// The merged list: the entries' records in the order of one side, with the records only the
// other side has after their neighbours there.
template <class T, class Pair, class Resolve>
std::vector<T> MergeList(const std::vector<T>& base, const std::vector<T>& ours,
                         const std::vector<T>& theirs, Pair pair, Resolve resolve) {
  Pairing bo = Unpaired(base, ours), bt = Unpaired(base, theirs);
  pair(base, ours, bo, false);
  pair(base, theirs, bt, false);

  // The additions of both sides, so that the same one made twice is there once.
  Pairing added = Unpaired(ours, theirs);
  for (size_t o = 0; o < ours.size(); ++o)
    if (bo.toFrom[o] != kNone) added.fromTo[o] = kTaken;
  for (size_t t = 0; t < theirs.size(); ++t)
    if (bt.toFrom[t] != kNone) added.toFrom[t] = kTaken;
  pair(ours, theirs, added, true);

  std::vector<Entry> entries;
  for (size_t b = 0; b < base.size(); ++b)
    entries.push_back({static_cast<int>(b), bo.fromTo[b], bt.fromTo[b]});
  for (size_t o = 0; o < ours.size(); ++o)
    if (bo.toFrom[o] == kNone) entries.push_back({kNone, static_cast<int>(o), added.fromTo[o]});
  for (size_t t = 0; t < theirs.size(); ++t)
    if (bt.toFrom[t] == kNone && added.toFrom[t] == kNone)
      entries.push_back({kNone, kNone, static_cast<int>(t)});

  const bool followTheirs = !Reordered(bo.fromTo) && Reordered(bt.fromTo);
  auto primaryOf = [&](const Entry& e) { return followTheirs ? e.theirs : e.ours; };
  auto secondaryOf = [&](const Entry& e) { return followTheirs ? e.ours : e.theirs; };
  const size_t primarySize = followTheirs ? theirs.size() : ours.size();
  const size_t secondarySize = followTheirs ? ours.size() : theirs.size();

  std::vector<int> atPrimary(primarySize, kNone), atSecondary(secondarySize, kNone);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (primaryOf(entries[i]) >= 0)
      atPrimary[static_cast<size_t>(primaryOf(entries[i]))] = static_cast<int>(i);
    if (secondaryOf(entries[i]) >= 0)
      atSecondary[static_cast<size_t>(secondaryOf(entries[i]))] = static_cast<int>(i);
  }
  // Entries only the other side has, by the entry they follow there (the first slot: none).
  std::vector<std::vector<int>> after(entries.size() + 1);
  int anchor = kNone;
  for (size_t s = 0; s < secondarySize; ++s) {
    const int e = atSecondary[s];
    if (primaryOf(entries[static_cast<size_t>(e)]) >= 0) {
      anchor = e;
      continue;
    }
    after[static_cast<size_t>(anchor + 1)].push_back(e);
  }
  // Entries in neither side (deleted on both) have nothing to place.
  std::vector<T> merged;
  merged.reserve(std::max(ours.size(), theirs.size()));
  auto emit = [&](int e) {
    for (T& record : resolve(entries[static_cast<size_t>(e)])) merged.push_back(std::move(record));
  };
  // Records only the other side has go after their neighbour there and after the additions
  // that follow that neighbour here.
  const std::vector<int>* deferred = &after[0];
  for (size_t p = 0; p < primarySize; ++p) {
    const int e = atPrimary[p];
    const Entry& entry = entries[static_cast<size_t>(e)];
    if (entry.base < 0 && secondaryOf(entry) < 0) {
      emit(e);
      continue;
    }
    for (int next : *deferred) emit(next);
    emit(e);
    deferred = &after[static_cast<size_t>(e + 1)];
  }
  for (int next : *deferred) emit(next);
  return merged;
}

template <class V>
const V& Field(const V& base, const V& ours, const V& theirs) {
  return ours == base ? theirs : ours;
}

bool Conflict(const SharedString& base, const SharedString& ours, const SharedString& theirs) {
  return ours != base && theirs != base && ours != theirs;
}

Notes MarkedCopy(Notes note) {
  const std::string title = note.shorttext.value_or("");
  if (title.size() < kOtherCopyMark.size() ||
      title.compare(title.size() - kOtherCopyMark.size(), kOtherCopyMark.size(), kOtherCopyMark))
    note.shorttext = title + std::string(kOtherCopyMark);
  return note;
}

class Merger {
 public:
  NotesMergeResult result;

  std::vector<Category> Categories(const std::vector<Category>& base,
                                   const std::vector<Category>& ours,
                                   const std::vector<Category>& theirs) {
    return MergeList(base, ours, theirs, PairCategories, [&](const Entry& e) {
      std::vector<Category> out;
      const Category* b = e.base >= 0 ? &base[static_cast<size_t>(e.base)] : nullptr;
      const Category* o = e.ours >= 0 ? &ours[static_cast<size_t>(e.ours)] : nullptr;
      const Category* t = e.theirs >= 0 ? &theirs[static_cast<size_t>(e.theirs)] : nullptr;
      if (b && o && t) {
        out.push_back(Category3(*b, *o, *t, e.ours));
      } else if (b && o) {
        if (*o == *b)
          result.removed.push_back(TrashEntry::OfCategory(*o, e.ours));
        else
          out.push_back(*o);
      } else if (b && t) {
        if (!(*t == *b)) out.push_back(*t);
      } else if (o && t) {
        // The same name added on both sides: one category with the notes of both.
        const Category none{o->menu, o->color, o->name, nullptr};
        Category c = *o;
        c._Note = NoteList(none, *o, *t, e.ours);
        out.push_back(std::move(c));
      } else if (o || t) {
        out.push_back(o ? *o : *t);
      }
      return out;
    });
  }

 private:
  Category Category3(const Category& b, const Category& o, const Category& t, int oursIndex) {
    if (t == b || o == t) return o;
    // Merged even when ours is the base, so that the notes deleted there are known for the trash.
    Category c;
    c.menu = Field(b.menu, o.menu, t.menu);
    c.color = Field(b.color, o.color, t.color);
    c.name = Field(b.name, o.name, t.name);
    c._Note = NoteList(b, o, t, oursIndex);
    return c;
  }

  std::shared_ptr<std::vector<Notes>> NoteList(const Category& b, const Category& o,
                                               const Category& t, int oursIndex) {
    static const std::vector<Notes> kNoNotes;
    const auto& base = b._Note ? *b._Note : kNoNotes;
    const auto& ours = o._Note ? *o._Note : kNoNotes;
    const auto& theirs = t._Note ? *t._Note : kNoNotes;
    auto notes = MergeList(base, ours, theirs, PairNotes, [&](const Entry& e) {
      std::vector<Notes> out;
      const Notes* bn = e.base >= 0 ? &base[static_cast<size_t>(e.base)] : nullptr;
      const Notes* on = e.ours >= 0 ? &ours[static_cast<size_t>(e.ours)] : nullptr;
      const Notes* tn = e.theirs >= 0 ? &theirs[static_cast<size_t>(e.theirs)] : nullptr;
      if (bn && on && tn) {
        Note3(*bn, *on, *tn, out);
      } else if (bn && on) {
        if (*on == *bn)
          result.removed.push_back(TrashEntry::OfNote(o, oursIndex, *on, e.ours));
        else
          out.push_back(*on);
      } else if (bn && tn) {
        if (!(*tn == *bn)) out.push_back(*tn);
      } else if (on && tn) {
        // The same title added on both sides.
        out.push_back(*on);
        if (!(*on == *tn)) {
          out.push_back(MarkedCopy(*tn));
          ++result.conflicts;
        }
      } else if (on || tn) {
        out.push_back(on ? *on : *tn);
      }
      return out;
    });
    if (notes.empty() && !o._Note && !t._Note) return nullptr;
    return std::make_shared<std::vector<Notes>>(std::move(notes));
  }

  void Note3(const Notes& b, const Notes& o, const Notes& t, std::vector<Notes>& out) {
    if (t == b || o == t) {
      out.push_back(o);
      return;
    }
    if (o == b) {
      out.push_back(t);
      return;
    }
    out.push_back({Field(b.menu, o.menu, t.menu), Field(b.color, o.color, t.color),
                   Field(b.shorttext, o.shorttext, t.shorttext),
                   Field(b.fulltext, o.fulltext, t.fulltext)});
    if (Conflict(b.shorttext, o.shorttext, t.shorttext) ||
        Conflict(b.fulltext, o.fulltext, t.fulltext)) {
      out.push_back(MarkedCopy(t));
      ++result.conflicts;
    }
  }
};

}  // namespace

NotesMergeResult MergeNoteVersions(const NotesData& base, const NotesData& ours,
                                   const NotesData& theirs) {
  static const std::vector<Category> kNone;
  Merger merger;
  auto categories =
      merger.Categories(base._Cat ? *base._Cat : kNone, ours._Cat ? *ours._Cat : kNone,
                        theirs._Cat ? *theirs._Cat : kNone);
  if (ours._Cat || theirs._Cat || !categories.empty())
    merger.result.merged._Cat = std::make_shared<std::vector<Category>>(std::move(categories));
  return std::move(merger.result);
}

}  // namespace vn
