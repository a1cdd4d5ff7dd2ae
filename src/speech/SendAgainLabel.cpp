#include "speech/SendAgainLabel.h"

#include <string_view>
#include <utility>

namespace vn {

namespace {

// One entry for every language that has interface texts.
constexpr std::pair<int, std::string_view> kLabels[] = {
    {1, "Отправить снова"}, {2, "Send again"},       {3, "Erneut senden"},   {4, "Renvoyer"},
    {5, "Надіслати знову"}, {8, "إعادة الإرسال"},    {10, "Адправіць зноў"}, {13, "重新发送"},
    {16, "फिर से भेजें"},       {26, "Invia di nuovo"},  {27, "もう一度送信"},   {28, "다시 보내기"},
    {33, "Enviar de novo"}, {37, "Enviar de nuevo"}, {39, "ส่งอีกครั้ง"},        {40, "Tekrar gönder"},
    {42, "重新发送"},       {43, "重新傳送"},
};

}  // namespace

std::string SendAgainLabel(int language) {
  for (const auto& [number, label] : kLabels)
    if (number == language) return std::string(label);
  return "Send again";
}

}  // namespace vn
