#include "screen/SaveErrorBar.h"

#include <array>
#include <map>

#include "core/Global.h"
#include "notes/xmldata.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Text.h"

namespace vn {

namespace {

using Texts = std::array<std::string, 7>;

const std::map<int, Texts>& Table() {
  static const std::map<int, Texts> kTable = {
      {1,
       {"Заметки не сохранены: %s", "Повторить",
        "Файл заметок не удалось прочитать, поэтому в него ничего не сохраняется: %s",
        "Последние изменения не сохранены.", "Остаться", "Сохранить в другой файл",
        "Выйти без сохранения"}},
      {2,
       {"Notes not saved: %s", "Retry",
        "The notes file could not be read, so nothing is saved over it: %s",
        "Your last changes are not saved.", "Stay", "Save to another file", "Quit without saving"}},
      {3,
       {"Notizen nicht gespeichert: %s", "Erneut versuchen",
        "Die Notizdatei konnte nicht gelesen werden, daher wird nichts darüber gespeichert: %s",
        "Die letzten Änderungen sind nicht gespeichert.", "Bleiben", "In anderer Datei speichern",
        "Ohne Speichern beenden"}},
      {4,
       {"Notes non enregistrées : %s", "Réessayer",
        "Le fichier de notes n’a pas pu être lu ; rien n’est enregistré par-dessus : %s",
        "Les dernières modifications ne sont pas enregistrées.", "Rester",
        "Enregistrer dans un autre fichier", "Quitter sans enregistrer"}},
      {5,
       {"Нотатки не збережено: %s", "Повторити",
        "Файл нотаток не вдалося прочитати, тому в нього нічого не зберігається: %s",
        "Останні зміни не збережено.", "Залишитися", "Зберегти в інший файл",
        "Вийти без збереження"}},
      {8,
       {"لم يتم حفظ الملاحظات: %s", "إعادة المحاولة",
        "تعذّرت قراءة ملف الملاحظات، لذا لن يُحفظ أي شيء فوقه: %s", "آخر التغييرات غير محفوظة.",
        "البقاء", "الحفظ في ملف آخر", "الخروج دون حفظ"}},
      {10,
       {"Нататкі не захаваны: %s", "Паўтарыць",
        "Файл нататак не ўдалося прачытаць, таму ў яго нічога не захоўваецца: %s",
        "Апошнія змены не захаваны.", "Застацца", "Захаваць у іншы файл", "Выйсці без захавання"}},
      {13,
       {"笔记未保存：%s", "重试", "无法读取笔记文件，因此不会覆盖保存：%s", "最近的更改尚未保存。",
        "留下", "保存到其他文件", "不保存并退出"}},
      {16,
       {"नोट सहेजे नहीं गए: %s", "फिर से कोशिश करें",
        "नोट्स फ़ाइल पढ़ी नहीं जा सकी, इसलिए उस पर कुछ भी सहेजा नहीं जाएगा: %s",
        "पिछले बदलाव सहेजे नहीं गए हैं।", "रुकें", "दूसरी फ़ाइल में सहेजें", "बिना सहेजे बाहर निकलें"}},
      {26,
       {"Note non salvate: %s", "Riprova",
        "Impossibile leggere il file delle note, quindi non vi viene salvato sopra nulla: %s",
        "Le ultime modifiche non sono salvate.", "Resta", "Salva in un altro file",
        "Esci senza salvare"}},
      {27,
       {"メモを保存できませんでした: %s", "再試行",
        "メモのファイルを読み込めなかったため、上書き保存しません: %s",
        "最近の変更は保存されていません。", "戻る", "別のファイルに保存", "保存せずに終了"}},
      {28,
       {"메모가 저장되지 않음: %s", "다시 시도",
        "메모 파일을 읽을 수 없어 그 위에 저장하지 않습니다: %s",
        "최근 변경 사항이 저장되지 않았습니다.", "머무르기", "다른 파일에 저장",
        "저장하지 않고 종료"}},
      {33,
       {"Notas não salvas: %s", "Tentar de novo",
        "Não foi possível ler o arquivo de notas, então nada é salvo por cima dele: %s",
        "As últimas alterações não foram salvas.", "Ficar", "Salvar em outro arquivo",
        "Sair sem salvar"}},
      {37,
       {"Notas no guardadas: %s", "Reintentar",
        "No se pudo leer el archivo de notas, así que no se guarda nada encima: %s",
        "Los últimos cambios no están guardados.", "Quedarse", "Guardar en otro archivo",
        "Salir sin guardar"}},
      {39,
       {"ยังไม่ได้บันทึกโน้ต: %s", "ลองอีกครั้ง", "อ่านไฟล์โน้ตไม่ได้ จึงไม่บันทึกทับไฟล์นั้น: %s",
        "การเปลี่ยนแปลงล่าสุดยังไม่ได้บันทึก", "อยู่ต่อ", "บันทึกลงไฟล์อื่น", "ออกโดยไม่บันทึก"}},
      {40,
       {"Notlar kaydedilmedi: %s", "Yeniden dene",
        "Not dosyası okunamadı, bu yüzden üzerine hiçbir şey kaydedilmiyor: %s",
        "Son değişiklikler kaydedilmedi.", "Kal", "Başka bir dosyaya kaydet", "Kaydetmeden çık"}},
      {42,
       {"笔记未保存：%s", "重试", "无法读取笔记文件，因此不会覆盖保存：%s", "最近的更改尚未保存。",
        "留下", "保存到其他文件", "不保存并退出"}},
      {43,
       {"筆記未儲存：%s", "重試", "無法讀取筆記檔案，因此不會覆寫儲存：%s", "最近的變更尚未儲存。",
        "留下", "儲存到其他檔案", "不儲存並結束"}},
  };
  return kTable;
}

std::string WithReason(const std::string& text, const std::string& reason) {
  std::string out = text;
  if (const size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, reason);
  return out;
}

void SetText(platform::GameObject* root, const char* path, const std::string& text) {
  platform::GameObject* object = root ? root->Find(path) : nullptr;
  if (auto* label = object ? object->GetComponent<platform::Text>() : nullptr) label->text = text;
}

}  // namespace

const std::string& SaveLabel(int language, SaveText text) {
  auto it = Table().find(language);
  if (it == Table().end()) it = Table().find(2);
  return it->second[static_cast<size_t>(text)];
}

std::string ClosingQuestionText(int language, const std::string& failure) {
  return SaveLabel(language, SaveText::CloseAsk) + "\n\n" +
         WithReason(SaveLabel(language, SaveText::NotSaved), failure);
}

xmldata* SaveErrorBar::Notes() {
  if (!notes_) notes_ = engine().FindObjectOfType<xmldata>();
  return notes_.get();
}

bool SaveErrorBar::shown() const {
  return bar && bar->activeSelf();
}

void SaveErrorBar::btnRetrySave() {
  if (xmldata* notes = Notes()) notes->RetrySave();
}

void SaveErrorBar::Update() {
  if (!bar) return;
  xmldata* notes = Notes();
  const std::string failure = notes ? notes->SaveFailure() : std::string();
  const std::string readOnly = notes ? notes->ReadOnlyReason() : std::string();
  if (failure.empty() && readOnly.empty()) {
    if (shown()) bar->SetActive(false);
    shownText_.clear();
    return;
  }
  const int language = Global(engine()).LANGUAGE();
  // A read-only run cannot be helped by a retry: the bar says why instead.
  const bool retryable = readOnly.empty();
  const std::string text = retryable
                               ? WithReason(SaveLabel(language, SaveText::NotSaved), failure)
                               : WithReason(SaveLabel(language, SaveText::ReadOnly), readOnly);
  if (shown() && text == shownText_) return;
  bar->SetActive(true);
  SetText(bar, "txt_save_error", text);
  if (platform::GameObject* button = bar->Find("btnRetrySave")) {
    button->SetActive(retryable);
    SetText(button, "btnRetrySave_txt", SaveLabel(language, SaveText::Retry));
  }
  shownText_ = text;
}

}  // namespace vn
