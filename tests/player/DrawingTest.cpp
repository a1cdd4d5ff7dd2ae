/*
 * Builds small scenes, shows each in a real view and checks where objects land and which pixels
 * they paint. Layout tests compare pixel rectangles and the engine's screen size for windows of
 * several shapes. Drawing tests grab the view into an image and sample it at places asked from the
 * layout, so they follow the scene if its geometry moves. A change made to an object after the
 * view is up needs Refresh() before the next grab.
 */
#include <cstdlib>

#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>

#include "ControlsScene.h"
#include "PlayerTestSupport.h"
#include "player/ScenePainter.h"

namespace vn::test {
namespace {

using nlohmann::json;

// Wraps the object as the only child of a white canvas, so the tests find it at "Canvas/" plus its
// name. The object must have its "name" by the time it is passed in.
json OneObject(const json& object) {
  json scene = {{"name", "one"}, {"reference", {1080, 1920}}};
  scene["objects"] = json::array({{{"name", "Canvas"},
                                   {"image", {{"color", {1, 1, 1, 1}}}},
                                   {"children", json::array({object})}}});
  return scene;
}

TEST(WindowLayout, FitsAPhoneShapedCanvasIntoTheWindow) {
  // Scale and position follow from the window's shape. At 1920x960 the height decides: 960 px over
  // 1920 units is half a pixel a unit, so 1080 units take 540 px and the column starts at (1920 -
  // 540) / 2 = 690.
  struct Case {
    QSize window;
    json object;  // anchors and offsets below the full-canvas Canvas
    // Window pixels with y running down, while anchors and offsets count y up from the bottom. In
    // the second case the top offset of 140 units is 70 px, so the box starts at 960 - 70 = 890
    // and is (140 - 40) / 2 = 50 px high.
    QRect expected;
    // Differs from the reference only in the narrow window: 1080 units over 270 px is 4 units a
    // pixel, so 960 px of height become 3840 units.
    QSize screen;  // the canvas the app sees as its screen, in canvas units
  } cases[] = {
      {{540, 960},
       {{"anchorMin", {0.25, 0.5}}, {"anchorMax", {0.75, 1}}},
       {135, 0, 270, 480},
       {1080, 1920}},
      // Offsets are canvas units: 1080 units across 540 px make two units a pixel.
      {{540, 960},
       {{"anchorMin", {0, 0}},
        {"anchorMax", {0, 0}},
        {"offsetMin", {20, 40}},
        {"offsetMax", {220, 140}}},
       {10, 890, 100, 50},
       {1080, 1920}},
      // A landscape window shows the reference canvas as a centred column: 1920 units across
      // 960 px, 540 px wide, from x 690.
      {{1920, 960},
       {{"anchorMin", {0, 0.5}}, {"anchorMax", {0.5, 1}}},
       {690, 0, 270, 480},
       {1080, 1920}},
      {{1920, 960},
       {{"anchorMin", {0, 1}},
        {"anchorMax", {0, 1}},
        {"offsetMin", {0, -100}},
        {"offsetMax", {100, 0}}},
       {690, 0, 50, 50},
       {1080, 1920}},
      // A portrait window narrower than the reference keeps the reference width and grows taller.
      {{270, 960},
       {{"anchorMin", {0, 0}},
        {"anchorMax", {0, 0}},
        {"offsetMin", {0, 0}},
        {"offsetMax", {108, 192}}},
       {0, 912, 27, 48},
       {1080, 3840}},
  };
  for (const auto& c : cases) {
    // The cases are const, so the name goes into a copy, which spares each row from repeating it.
    json object = c.object;
    object["name"] = "Box";
    WindowFixture f(OneObject(object), c.window);
    EXPECT_EQ(f.view->layout().RectOf(f.At("Canvas/Box"))->toRect(), c.expected)
        << c.object.dump() << " in " << c.window.width() << "x" << c.window.height();
    EXPECT_EQ(QSize(f.engine.screen().width, f.engine.screen().height), c.screen)
        << c.window.width() << "x" << c.window.height();
  }
}

TEST(WindowLayout, AResizeKeepsEveryRowInsideTheWindow) {
  WindowFixture f(ControlsScene());
  // One size wider than the 9:16 reference, one narrower and one of exactly that shape, applied to
  // the same view in turn.
  for (QSize size : {QSize(800, 600), QSize(300, 900), QSize(540, 960)}) {
    f.view->resize(size);
    // Runs the pending Qt events, so the layout read below belongs to the new size.
    QTest::qWait(0);
    // Half a pixel of slack on each side allows for edges that fall on fractions of a pixel.
    const QRectF window = QRectF(QPointF(), QSizeF(size)).adjusted(-0.5, -0.5, 0.5, 0.5);
    for (const auto& placed : f.view->layout().placed())
      EXPECT_TRUE(window.contains(placed.rect))
          << placed.object->name() << " outside " << size.width() << "x" << size.height();
  }
}

// Colours come back through 8-bit channels.
void ExpectNear(const QColor& actual, const QColor& expected, const char* what) {
  // Alpha is left out of the comparison. A fill of 0.93 is 237.15 on the 8-bit scale, so some
  // rounding has to be allowed.
  EXPECT_LE(std::abs(actual.red() - expected.red()), 2) << what;
  EXPECT_LE(std::abs(actual.green() - expected.green()), 2) << what;
  EXPECT_LE(std::abs(actual.blue() - expected.blue()), 2) << what;
}

// The area must lie within both images. QRect's bottom() and right() are the last row and column
// inside it, hence <= in the loops; an empty area gives false.
bool DiffersIn(const QImage& a, const QImage& b, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return true;
  return false;
}

TEST(WindowDrawing, LabelsOfEveryScriptAreDrawnWithRealGlyphs) {
  const char* labels[] = {"Categories", "Категории", "类别",   "カテゴリー", "카테고리",
                          "หมวดหมู่",     "الفئات",    "श्रेणियाँ", "Κατηγορίες"};
  // The same label without text is the reference picture: with equal geometry and font size, a
  // pixel that differs inside the label's area comes from the text.
  const json blank = {{"name", "Label"},
                      {"anchorMin", {0.1, 0.45}},
                      {"anchorMax", {0.9, 0.55}},
                      {"text", {{"text", ""}, {"fontSize", 60}}}};
  WindowFixture empty(OneObject(blank));
  const QImage emptyFrame = empty.view->grab().toImage();
  const QRect area = empty.view->layout().RectOf(empty.At("Canvas/Label"))->toRect();
  for (const char* label : labels) {
    json object = blank;
    object["text"]["text"] = label;
    WindowFixture f(OneObject(object));
    EXPECT_TRUE(DiffersIn(f.view->grab().toImage(), emptyFrame, area)) << label;
    // Glyph 0 is the "missing glyph" box: every character must come from a real font.
    QTextLayout layout(QString::fromUtf8(label), player::LabelFont(60, false, 0.5f));
    // QTextLayout has glyph runs only for text that is on a line, so without these three calls the
    // loop below would check nothing.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
      for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u) << label;
  }
}

TEST(WindowDrawing, ImagesAreFilledAndSpritesTinted) {
  WindowFixture f(ControlsScene());
  const QImage frame = f.view->grab().toImage();
  // Every lookup reads the one frame grabbed above, at the middle of the object, where edges and
  // rounded corners don't disturb the colour.
  auto pixel = [&](const char* path) { return QColor(frame.pixel(f.Centre(path))); };
  ExpectNear(pixel("Canvas/ShowModal"), QColor::fromRgbF(0.2f, 0.4f, 0.8f), "colour fill");
  // The white swatch sprite tinted red.
  const QColor swatch = pixel("Canvas/Row/0003Swatch");
  // Loose limits tell a red tint from an untinted white sprite, whose green would be near 255,
  // without fixing the exact shade.
  EXPECT_GT(swatch.red(), 200);
  EXPECT_LT(swatch.green(), 60);
  // A rounded corner shows what is behind it.
  const QRect row = f.view->layout().RectOf(f.At("Canvas/Row"))->toRect();
  // One pixel in from the corner is still within the row's rectangle, so a square corner would
  // show the row's own fill here.
  ExpectNear(frame.pixel(row.topLeft() + QPoint(1, 1)), QColor::fromRgbF(0.93f, 0.93f, 0.93f),
             "rounded corner");
}

TEST(WindowDrawing, AWindowOverTheScreenDimsWhatIsBehindIt) {
  WindowFixture f(ControlsScene());
  // The point is kept so both grabs sample the same pixel, before and after the window opens.
  const QPoint button = f.Centre("Canvas/ShowModal");
  const QColor before = f.view->grab().toImage().pixel(button);
  f.At("Canvas/Modal")->SetActive(true);
  f.view->Refresh();
  const QColor after = f.view->grab().toImage().pixel(button);
  // Only the direction is checked, which leaves the strength of the dimming free to change.
  EXPECT_LT(after.lightness(), before.lightness());
}

}  // namespace
}  // namespace vn::test
