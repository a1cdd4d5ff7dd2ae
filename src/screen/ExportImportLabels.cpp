#include "screen/ExportImportLabels.h"

#include <array>
#include <map>

namespace vn {

namespace {

using Texts = std::array<std::string, 6>;

const std::map<int, Texts>& Table() {
  static const std::map<int, Texts> kTable = {
      {1,
       {"Экспорт заметок…", "Импорт заметок…", "Заметки экспортированы", "Заметки импортированы",
        "Нечего добавить", "Не получилось"}},
      {2,
       {"Export notes…", "Import notes…", "Notes exported", "Notes imported", "Nothing new to add",
        "That did not work"}},
      {3,
       {"Notizen exportieren…", "Notizen importieren…", "Notizen exportiert", "Notizen importiert",
        "Nichts Neues hinzuzufügen", "Das hat nicht geklappt"}},
      {4,
       {"Exporter les notes…", "Importer des notes…", "Notes exportées", "Notes importées",
        "Rien de nouveau à ajouter", "Cela n’a pas fonctionné"}},
      {5,
       {"Експорт нотаток…", "Імпорт нотаток…", "Нотатки експортовано", "Нотатки імпортовано",
        "Нічого нового", "Не вдалося"}},
      {8,
       {"تصدير الملاحظات…", "استيراد الملاحظات…", "تم تصدير الملاحظات", "تم استيراد الملاحظات",
        "لا يوجد جديد لإضافته", "لم ينجح ذلك"}},
      {10,
       {"Экспарт нататак…", "Імпарт нататак…", "Нататкі экспартаваны", "Нататкі імпартаваны",
        "Няма чаго дадаць", "Не атрымалася"}},
      {13,
       {"导出笔记…", "导入笔记…", "笔记已导出", "笔记已导入", "没有可添加的新内容", "操作未成功"}},
      {16,
       {"नोट निर्यात करें…", "नोट आयात करें…", "नोट निर्यात हो गए", "नोट आयात हो गए",
        "जोड़ने के लिए कुछ नया नहीं", "यह नहीं हो सका"}},
      {26,
       {"Esporta note…", "Importa note…", "Note esportate", "Note importate",
        "Niente di nuovo da aggiungere", "Non è riuscito"}},
      {27,
       {"メモを書き出す…", "メモを読み込む…", "メモを書き出しました", "メモを読み込みました",
        "追加するものはありません", "うまくいきませんでした"}},
      {28,
       {"메모 내보내기…", "메모 가져오기…", "메모를 내보냈습니다", "메모를 가져왔습니다",
        "추가할 새 항목이 없습니다", "실패했습니다"}},
      {33,
       {"Exportar notas…", "Importar notas…", "Notas exportadas", "Notas importadas",
        "Nada de novo para adicionar", "Não deu certo"}},
      {37,
       {"Exportar notas…", "Importar notas…", "Notas exportadas", "Notas importadas",
        "No hay nada nuevo que añadir", "No ha funcionado"}},
      {39,
       {"ส่งออกโน้ต…", "นำเข้าโน้ต…", "ส่งออกโน้ตแล้ว", "นำเข้าโน้ตแล้ว", "ไม่มีอะไรใหม่ให้เพิ่ม", "ทำไม่สำเร็จ"}},
      {40,
       {"Notları dışa aktar…", "Not içe aktar…", "Notlar dışa aktarıldı", "Notlar içe aktarıldı",
        "Eklenecek yeni bir şey yok", "Bu işe yaramadı"}},
      {42,
       {"导出笔记…", "导入笔记…", "笔记已导出", "笔记已导入", "没有可添加的新内容", "操作未成功"}},
      {43,
       {"匯出筆記…", "匯入筆記…", "筆記已匯出", "筆記已匯入", "沒有可新增的新內容", "操作未成功"}},
  };
  return kTable;
}

}  // namespace

const std::string& ExportImportLabel(int language, ExportImportText text) {
  auto it = Table().find(language);
  if (it == Table().end()) it = Table().find(2);
  return it->second[static_cast<size_t>(text)];
}

}  // namespace vn
