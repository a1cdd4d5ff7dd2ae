// Draws the icons as white shapes on transparent 128x128 images: the scene tints them by an
// image's colour, so one file serves every colour. The record-state strips carry their own
// colour and the shape of a long thin bar; the busy indicator is a spinner in 30 steps.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The drawing functions use fixed coordinates for a 128-unit square with its middle at (64, 64),
// and Save applies no scaling. A different kSize would crop or shift the shapes, not resize them.
constexpr int kSize = 128;
constexpr qreal kStroke = 11.0;

// Round caps reach half the width past each end point, so a 13-wide line from 22 to 106 covers
// 15.5 to 112.5. End points need that much room from the image edge.
QPen Line(qreal width = kStroke) {
  return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A pencil drawn upright around the origin, then turned 45 degrees clockwise so its point lands at
// the lower left, near (29, 99). The translation has to come first, or the turn would swing it
// about the image corner.
void Edit(QPainter& p) {
  p.translate(64, 64);
  p.rotate(45);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(-13, -50, 26, 70), 4, 4);  // body
  QPainterPath tip;
  // The tip starts at 26 while the body ends at 20, which leaves a clear gap of 6 units between
  // them.
  tip.moveTo(-13, 26);
  tip.lineTo(13, 26);
  tip.lineTo(0, 50);
  tip.closeSubpath();
  p.drawPath(tip);
}

void Delete(QPainter& p) {
  p.setPen(Line());
  p.drawLine(QPointF(22, 32), QPointF(106, 32));  // lid
  p.drawLine(QPointF(50, 18), QPointF(78, 18));   // handle
  QPainterPath can;
  can.moveTo(32, 44);
  can.lineTo(38, 110);
  can.lineTo(90, 110);
  can.lineTo(96, 44);
  // The path is left open at the top, and no brush has been set on this fresh painter, so only the
  // sides and bottom are stroked.
  p.drawPath(can);
  p.drawLine(QPointF(54, 56), QPointF(55, 96));
  p.drawLine(QPointF(74, 56), QPointF(73, 96));
}

void Back(QPainter& p) {
  p.setPen(Line(12));
  p.drawLine(QPointF(24, 64), QPointF(104, 64));
  p.drawLine(QPointF(24, 64), QPointF(58, 30));
  p.drawLine(QPointF(24, 64), QPointF(58, 98));
}

void Add(QPainter& p) {
  p.setPen(Line(13));
  p.drawLine(QPointF(64, 22), QPointF(64, 106));
  p.drawLine(QPointF(22, 64), QPointF(106, 64));
}

void Close(QPainter& p) {
  p.setPen(Line(12));
  p.drawLine(QPointF(30, 30), QPointF(98, 98));
  p.drawLine(QPointF(98, 30), QPointF(30, 98));
}

void Check(QPainter& p) {
  p.setPen(Line(13));
  QPainterPath tick;
  tick.moveTo(24, 66);
  tick.lineTo(52, 94);
  tick.lineTo(104, 36);
  p.drawPath(tick);
}

void Chevron(QPainter& p, bool down) {
  p.setPen(Line(12));
  QPainterPath path;
  // Both directions are the same angle with x and y swapped: the point is at (64, 82) for down and
  // (82, 64) for right.
  if (down) {
    path.moveTo(30, 48);
    path.lineTo(64, 82);
    path.lineTo(98, 48);
  } else {
    path.moveTo(48, 30);
    path.lineTo(82, 64);
    path.lineTo(48, 98);
  }
  p.drawPath(path);
}

// The outline is one closed path of four points per tooth, two on the outer radius and two on the
// inner.
void Settings(QPainter& p) {
  QPainterPath gear;
  const int teeth = 8;
  for (int i = 0; i < teeth * 4; ++i) {
    // Points are 11.25 degrees apart. For i = 0 to 3 the angles are -16.875, -5.625, 5.625 and
    // 16.875: the first two, at radius 54, form a tooth top and the next two, at 40, the valley.
    const double a = (i - 1.5) * std::numbers::pi * 2 / (teeth * 4);
    const double r = (i % 4 < 2) ? 54 : 40;
    const QPointF pt(64 + r * std::cos(a), 64 + r * std::sin(a));
    if (i == 0)
      gear.moveTo(pt);
    else
      gear.lineTo(pt);
  }
  gear.closeSubpath();
  gear.addEllipse(QPointF(64, 64), 17, 17);
  // Odd-even filling makes the inner ellipse a hole. The 4-wide pen also eats 2 units into it, so
  // the clear radius is 15.
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(gear);
}

void Mic(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(46, 12, 36, 66), 18, 18);
  p.setPen(Line(10));
  p.setBrush(Qt::NoBrush);
  // Qt takes arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
  // at 180 and spanning 180 gives the lower half, whose lowest point, y = 96, is where the stem
  // begins.
  p.drawArc(QRectF(30, 34, 68, 62), 180 * 16, 180 * 16);
  p.drawLine(QPointF(64, 96), QPointF(64, 114));
  p.drawLine(QPointF(44, 114), QPointF(84, 114));
}

void Stop(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(30, 30, 68, 68), 12, 12);
}

void Share(QPainter& p) {
  const QPointF a(94, 28), b(34, 64), c(94, 100);
  p.setPen(Line(9));
  p.drawLine(a, b);
  p.drawLine(b, c);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The dots come after the lines so that they cover the line ends.
  for (const QPointF& pt : {a, b, c}) p.drawEllipse(pt, 17, 17);
}

void Speaker(QPainter& p, bool on) {
  QPainterPath cone;
  cone.moveTo(16, 48);
  cone.lineTo(38, 48);
  cone.lineTo(66, 22);
  cone.lineTo(66, 106);
  cone.lineTo(38, 80);
  cone.lineTo(16, 80);
  cone.closeSubpath();
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(cone);
  p.setBrush(Qt::NoBrush);
  p.setPen(Line(9));
  if (on) {
    // Each wave runs from -55 to +55 degrees, the right side of its ellipse, facing away from the
    // cone.
    p.drawArc(QRectF(58, 42, 28, 44), -55 * 16, 110 * 16);
    p.drawArc(QRectF(56, 26, 52, 76), -55 * 16, 110 * 16);
  } else {
    p.drawLine(QPointF(80, 48), QPointF(112, 80));
    p.drawLine(QPointF(112, 48), QPointF(80, 80));
  }
}

void Folder(QPainter& p) {
  QPainterPath folder;
  folder.moveTo(14, 30);
  folder.lineTo(50, 30);
  folder.lineTo(60, 42);
  folder.lineTo(114, 42);
  folder.lineTo(114, 102);
  folder.lineTo(14, 102);
  folder.closeSubpath();
  // The pen has the fill's colour, so it rounds the corners and grows the shape by 3 units on each
  // side.
  p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawPath(folder);
}

void Note(QPainter& p) {
  p.setPen(Line(9));
  QPainterPath page;
  page.moveTo(30, 14);
  page.lineTo(78, 14);
  page.lineTo(100, 36);
  page.lineTo(100, 114);
  page.lineTo(30, 114);
  page.closeSubpath();
  p.drawPath(page);
  p.drawLine(QPointF(46, 56), QPointF(84, 56));
  p.drawLine(QPointF(46, 76), QPointF(84, 76));
  p.drawLine(QPointF(46, 96), QPointF(70, 96));
}

void Globe(QPainter& p) {
  p.setPen(Line(8));
  p.drawEllipse(QPointF(64, 64), 48, 48);
  p.drawEllipse(QPointF(64, 64), 20, 48);
  p.drawLine(QPointF(16, 64), QPointF(112, 64));
  p.drawLine(QPointF(24, 40), QPointF(104, 40));
  p.drawLine(QPointF(24, 88), QPointF(104, 88));
}

void Search(QPainter& p) {
  p.setPen(Line(12));
  p.drawEllipse(QPointF(54, 54), 34, 34);
  // The handle starts at (80, 80), within the ring's stroke, so the two join without a gap.
  p.drawLine(QPointF(80, 80), QPointF(112, 112));
}

// A colour dot: the grey ring keeps a white dot visible on a white row once tinted.
void Swatch(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(190, 190, 190));
  p.drawEllipse(QPointF(64, 64), 56, 56);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(64, 64), 50, 50);
}

void Circle(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(64, 64), 60, 60);
}

// A bar with round ends across the whole image.
void Strip(QPainter& p, const QSize& size, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const qreal h = size.height();
  p.drawRoundedRect(QRectF(0, 0, size.width(), h), h / 2, h / 2);
}

// An open ring with a fading tail, turned by `step` of `steps` of a full turn.
void Spinner(QPainter& p, int step, int steps) {
  p.translate(64, 64);
  // With 30 steps each frame turns 12 degrees further. The last stands at 348, so going back to
  // frame 0 continues the motion evenly.
  p.rotate(360.0 * step / steps);
  const int dashes = 12;
  for (int i = 0; i < dashes; ++i) {
    QColor c = Qt::white;
    // Opacity climbs from 0.15 at the first dash to 1 at the twelfth. Multiplying by 0.85 first
    // keeps the division in floating point.
    c.setAlphaF(0.15 + 0.85 * i / (dashes - 1));
    p.setPen(QPen(c, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -50), QPointF(0, -30));
    // The turns add up: each dash is drawn at the same place, 30 degrees clockwise of the one
    // before.
    p.rotate(360.0 / dashes);
  }
}

// Every image gets its own painter, so transforms, pens and brushes set by one drawing function
// never reach the next. Returns false after reporting a failed write.
bool Save(const std::string& dir, const std::string& name, QSize size,
          const std::function<void(QPainter&)>& draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  // Painting has to be finished before the image is saved.
  p.end();
  const std::string path = dir + "/" + name + ".png";
  if (image.save(QString::fromStdString(path), "PNG")) return true;
  std::fprintf(stderr, "make_sprites: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt removes the options it knows, such as -platform, from argc and argv, so the count below
  // sees only what is left.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sprites OUTPUT_DIR\n");
    return 2;
  }
  // The directory must already exist, since nothing here creates it and saving into a missing one
  // fails.
  const std::string dir = argv[1];
  const std::vector<std::pair<const char*, std::function<void(QPainter&)>>> icons = {
      {"icon_edit", Edit},
      {"icon_delete", Delete},
      {"icon_back", Back},
      {"icon_add", Add},
      {"icon_close", Close},
      {"icon_check", Check},
      {"icon_chevron", [](QPainter& p) { Chevron(p, false); }},
      {"icon_expand", [](QPainter& p) { Chevron(p, true); }},
      {"icon_settings", Settings},
      {"icon_mic", Mic},
      {"icon_stop", Stop},
      {"icon_share", Share},
      {"icon_sound_on", [](QPainter& p) { Speaker(p, true); }},
      {"icon_sound_off", [](QPainter& p) { Speaker(p, false); }},
      {"icon_folder", Folder},
      {"icon_note", Note},
      {"icon_globe", Globe},
      {"icon_search", Search},
      {"swatch", Swatch},
      {"circle", Circle},
  };
  // The first failure ends the run with 1; images written before it stay on disk.
  for (const auto& [name, draw] : icons)
    if (!Save(dir, name, QSize(kSize, kSize), draw)) return 1;

  const QSize strip(600, 16);
  const std::pair<const char*, QColor> strips[] = {
      {"green_line", QColor(52, 168, 83)},
      {"red_line", QColor(217, 48, 37)},
      {"yellow_line", QColor(242, 180, 0)},
  };
  for (const auto& [name, colour] : strips)
    if (!Save(dir, name, strip, [&, c = colour](QPainter& p) { Strip(p, strip, c); })) return 1;

  const int steps = 30;
  for (int i = 0; i < steps; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "loading_%02d", i);
    // The lambda can use steps without capturing it because it is a const int with a constant
    // value.
    if (!Save(dir, name, QSize(kSize, kSize), [i](QPainter& p) { Spinner(p, i, steps); })) return 1;
  }
  return 0;
}
