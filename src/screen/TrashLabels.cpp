#include "screen/TrashLabels.h"

#include <array>
#include <map>

namespace vn {

namespace {

using Texts = std::array<std::string, 12>;

const std::map<int, Texts>& Table() {
  static const std::map<int, Texts> kTable = {
      {1,
       {"Заметка удалена", "Категория «%s» удалена", "Отменить",
        "Не удалено: не удалось сохранить корзину", "Корзина", "Очистить корзину",
        "Удалить всё из корзины навсегда?", "Корзина пуста", "Категория", "%d мин", "%d ч",
        "%d дн"}},
      {2,
       {"Note deleted", "Category \"%s\" deleted", "Undo",
        "Not deleted: the trash could not be saved", "Trash", "Empty trash",
        "Delete everything in the trash for good?", "The trash is empty", "Category", "%d min",
        "%d h", "%d d"}},
      {3,
       {"Notiz gelöscht", "Kategorie „%s“ gelöscht", "Rückgängig",
        "Nicht gelöscht: Der Papierkorb konnte nicht gespeichert werden", "Papierkorb",
        "Papierkorb leeren", "Alles im Papierkorb endgültig löschen?", "Der Papierkorb ist leer",
        "Kategorie", "%d Min.", "%d Std.", "%d T."}},
      {4,
       {"Note supprimée", "Catégorie « %s » supprimée", "Annuler",
        "Non supprimé : la corbeille n’a pas pu être enregistrée", "Corbeille",
        "Vider la corbeille", "Supprimer définitivement tout le contenu de la corbeille ?",
        "La corbeille est vide", "Catégorie", "%d min", "%d h", "%d j"}},
      {5,
       {"Нотатку видалено", "Категорію «%s» видалено", "Скасувати",
        "Не видалено: не вдалося зберегти кошик", "Кошик", "Очистити кошик",
        "Видалити все з кошика назавжди?", "Кошик порожній", "Категорія", "%d хв", "%d год",
        "%d дн"}},
      {8,
       {"تم حذف الملاحظة", "تم حذف الفئة \"%s\"", "تراجع", "لم يتم الحذف: تعذّر حفظ سلة المهملات",
        "سلة المهملات", "إفراغ سلة المهملات", "هل تريد حذف كل ما في سلة المهملات نهائيًا؟",
        "سلة المهملات فارغة", "فئة", "%d دقيقة", "%d ساعة", "%d يوم"}},
      {10,
       {"Нататка выдалена", "Катэгорыя «%s» выдалена", "Адмяніць",
        "Не выдалена: не ўдалося захаваць сметніцу", "Сметніца", "Ачысціць сметніцу",
        "Выдаліць усё са сметніцы назаўсёды?", "Сметніца пустая", "Катэгорыя", "%d хв", "%d гадз",
        "%d дз"}},
      {13,
       {"笔记已删除", "分类“%s”已删除", "撤销", "未删除：无法保存回收站", "回收站", "清空回收站",
        "要永久删除回收站中的所有内容吗？", "回收站是空的", "分类", "%d 分钟", "%d 小时", "%d 天"}},
      {16,
       {"नोट हटाया गया", "श्रेणी \"%s\" हटाई गई", "पूर्ववत करें", "हटाया नहीं गया: ट्रैश सहेजा नहीं जा सका",
        "ट्रैश", "ट्रैश खाली करें", "ट्रैश में सब कुछ हमेशा के लिए हटाएँ?", "ट्रैश खाली है", "श्रेणी", "%d मिनट",
        "%d घंटे", "%d दिन"}},
      {26,
       {"Nota eliminata", "Categoria «%s» eliminata", "Annulla",
        "Non eliminato: impossibile salvare il cestino", "Cestino", "Svuota cestino",
        "Eliminare definitivamente tutto il contenuto del cestino?", "Il cestino è vuoto",
        "Categoria", "%d min", "%d h", "%d g"}},
      {27,
       {"メモを削除しました", "カテゴリー「%s」を削除しました", "元に戻す",
        "削除されませんでした: ゴミ箱を保存できませんでした", "ゴミ箱", "ゴミ箱を空にする",
        "ゴミ箱の中身をすべて完全に削除しますか？", "ゴミ箱は空です", "カテゴリー", "%d分",
        "%d時間", "%d日"}},
      {28,
       {"메모가 삭제됨", "카테고리 \"%s\" 삭제됨", "실행 취소",
        "삭제되지 않음: 휴지통을 저장할 수 없음", "휴지통", "휴지통 비우기",
        "휴지통의 모든 항목을 영구적으로 삭제할까요?", "휴지통이 비어 있음", "카테고리", "%d분",
        "%d시간", "%d일"}},
      {33,
       {"Nota excluída", "Categoria \"%s\" excluída", "Desfazer",
        "Não excluído: não foi possível salvar a lixeira", "Lixeira", "Esvaziar lixeira",
        "Excluir definitivamente tudo o que está na lixeira?", "A lixeira está vazia", "Categoria",
        "%d min", "%d h", "%d d"}},
      {37,
       {"Nota eliminada", "Categoría «%s» eliminada", "Deshacer",
        "No se eliminó: no se pudo guardar la papelera", "Papelera", "Vaciar papelera",
        "¿Eliminar definitivamente todo lo que hay en la papelera?", "La papelera está vacía",
        "Categoría", "%d min", "%d h", "%d d"}},
      {39,
       {"ลบโน้ตแล้ว", "ลบหมวดหมู่ \"%s\" แล้ว", "เลิกทำ", "ไม่ได้ลบ: บันทึกถังขยะไม่ได้", "ถังขยะ", "ล้างถังขยะ",
        "ลบทุกอย่างในถังขยะอย่างถาวรหรือไม่", "ถังขยะว่างเปล่า", "หมวดหมู่", "%d นาที", "%d ชม.", "%d วัน"}},
      {40,
       {"Not silindi", "\"%s\" kategorisi silindi", "Geri al",
        "Silinmedi: çöp kutusu kaydedilemedi", "Çöp kutusu", "Çöp kutusunu boşalt",
        "Çöp kutusundaki her şey kalıcı olarak silinsin mi?", "Çöp kutusu boş", "Kategori", "%d dk",
        "%d sa", "%d g"}},
      {42,
       {"笔记已删除", "分类“%s”已删除", "撤销", "未删除：无法保存回收站", "回收站", "清空回收站",
        "要永久删除回收站中的所有内容吗？", "回收站是空的", "分类", "%d 分钟", "%d 小时", "%d 天"}},
      {43,
       {"筆記已刪除", "分類「%s」已刪除", "復原", "未刪除：無法儲存垃圾桶", "垃圾桶", "清空垃圾桶",
        "要永久刪除垃圾桶中的所有內容嗎？", "垃圾桶是空的", "分類", "%d 分鐘", "%d 小時", "%d 天"}},
  };
  return kTable;
}

std::string Replaced(std::string text, std::string_view marker, std::string_view by) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), by);
  return text;
}

}  // namespace

const std::string& TrashLabel(int language, TrashText text) {
  auto it = Table().find(language);
  if (it == Table().end()) it = Table().find(2);
  return it->second[static_cast<size_t>(text)];
}

std::string CategoryDeletedText(int language, std::string_view name) {
  return Replaced(TrashLabel(language, TrashText::CategoryDeleted), "%s", name);
}

std::string AgeText(int language, std::int64_t seconds) {
  constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;
  if (seconds < 0) seconds = 0;
  if (seconds < kHour)
    return Replaced(TrashLabel(language, TrashText::Minutes), "%d", std::to_string(seconds / 60));
  if (seconds < kDay)
    return Replaced(TrashLabel(language, TrashText::Hours), "%d", std::to_string(seconds / kHour));
  return Replaced(TrashLabel(language, TrashText::Days), "%d", std::to_string(seconds / kDay));
}

}  // namespace vn
