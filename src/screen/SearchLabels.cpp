#include "screen/SearchLabels.h"

#include <array>
#include <map>

namespace vn {

namespace {

using Texts = std::array<std::string, 2>;

const std::map<int, Texts>& Table() {
  static const std::map<int, Texts> kTable = {
      {1, {"Найти в заметках", "Таких заметок нет"}},
      {2, {"Find in your notes", "No note holds that"}},
      {3, {"In Notizen suchen", "Keine Notiz enthält das"}},
      {4, {"Chercher dans les notes", "Aucune note ne contient cela"}},
      {5, {"Знайти в нотатках", "Таких нотаток немає"}},
      {8, {"ابحث في ملاحظاتك", "لا توجد ملاحظة تحتوي على ذلك"}},
      {10, {"Шукаць у нататках", "Такіх нататак няма"}},
      {13, {"在笔记中查找", "没有包含该内容的笔记"}},
      {16, {"नोट्स में खोजें", "किसी नोट में यह नहीं है"}},
      {26, {"Cerca nelle note", "Nessuna nota lo contiene"}},
      {27, {"メモを検索", "一致するメモはありません"}},
      {28, {"메모에서 찾기", "일치하는 메모가 없습니다"}},
      {33, {"Procurar nas notas", "Nenhuma nota contém isso"}},
      {37, {"Buscar en las notas", "Ninguna nota lo contiene"}},
      {39, {"ค้นหาในโน้ต", "ไม่มีโน้ตที่ตรงกัน"}},
      {40, {"Notlarda ara", "Bunu içeren not yok"}},
      {42, {"在笔记中查找", "没有包含该内容的笔记"}},
      {43, {"在筆記中尋找", "沒有包含該內容的筆記"}},
  };
  return kTable;
}

}  // namespace

const std::string& SearchLabel(int language, SearchText text) {
  const auto& table = Table();
  auto row = table.find(language);
  if (row == table.end()) row = table.find(2);
  return row->second[static_cast<std::size_t>(text)];
}

}  // namespace vn
