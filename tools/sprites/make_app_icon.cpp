// Draws the launcher icon of the desktop app (a microphone over note lines on a rounded tile) at
// the sizes desktops look for, into DIR/<size>x<size>/apps/<id>.png. Drawn as vectors at each
// size, so small icons stay sharp instead of being scaled down from a large one.
#include <cstdio>
#include <string>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Everything is drawn on a 256-unit square and scaled to the target size.
void DrawIcon(QPainter& p) {
  QLinearGradient tile(0, 0, 0, 256);
  tile.setColorAt(0, QColor(0x2f, 0x9e, 0x8f));
  tile.setColorAt(1, QColor(0x1f, 0x6f, 0x8b));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(8, 8, 240, 240), 52, 52);

  // Note lines on the left, as if the speech were being written down.
  p.setPen(QPen(QColor(255, 255, 255, 150), 14, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(46, 86), QPointF(98, 86));
  p.drawLine(QPointF(46, 128), QPointF(90, 128));
  p.drawLine(QPointF(46, 170), QPointF(98, 170));

  // The microphone.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(138, 48, 56, 104), 28, 28);
  p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(118, 84, 96, 98), 180 * 16, 180 * 16);
  p.drawLine(QPointF(166, 182), QPointF(166, 210));
  p.drawLine(QPointF(138, 210), QPointF(194, 210));
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_app_icon OUTPUT_DIR ICON_ID\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  const QString id = QString::fromLocal8Bit(argv[2]);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(dir).arg(size);
    if (!QDir().mkpath(folder)) {
      std::fprintf(stderr, "make_app_icon: cannot make %s\n", qPrintable(folder));
      return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);
    DrawIcon(p);
    p.end();
    const QString path = folder + "/" + id + ".png";
    if (!image.save(path, "PNG")) {
      std::fprintf(stderr, "make_app_icon: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
