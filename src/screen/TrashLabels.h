#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vn {

// The texts of the undo bar and the trash window, in the 18 translated interface languages;
// every other language shows the English ones.
enum class TrashText {
  NoteDeleted,
  CategoryDeleted,  // "%s" stands for the category's name
  Undo,
  NotDeleted,
  Trash,
  EmptyTrash,
  EmptyTrashAsk,
  TrashIsEmpty,
  Category,
  Minutes,  // "%d" stands for the number
  Hours,
  Days,
};

const std::string& TrashLabel(int language, TrashText text);
// "Category "Shopping" deleted", in the language.
std::string CategoryDeletedText(int language, std::string_view name);
// How long ago, from the seconds since the delete: minutes below an hour, hours below a day,
// then days. A delete "in the future" (the clock was set back) is 0 minutes old.
std::string AgeText(int language, std::int64_t seconds);

}  // namespace vn
