/*
 * Opens the app's notes screen in a window, shows the house interstitial over it and checks that
 * it covers the view, swallows clicks meant for the row beneath and goes away through its close
 * button. Time passes only through explicit steps of a sixtieth of a second, so loading takes a
 * fixed number of frames.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QTest>

#include "AppWindowSupport.h"
#include "app/App.h"
#include "notes/NotesTestSupport.h"
#include "platform/audio/FileMicrophone.h"
#include "player/CanvasLayout.h"
#include "player/SceneView.h"
#include "services/AdmobUIManagerNEW.h"

namespace vn::test {
namespace {

// The notes screen in the real window with the house interstitial shown over it.
struct InterstitialWindow {
  InterstitialWindow() : app(AppOptions{dir.path(), {}, {}}) {
    app.UseMicrophone(QuietMicrophone());
    app.Start("31-05-18");
    view = ShowAppWindow(app);
    Frames(70);  // the house interstitial loads in a second
    AdmobUIManagerNEW* ads = AdmobUIManagerNEW::instance(app.engine());
    // 70 steps are about 1.17 s, enough for the one-second load; ShowAds() below relies on it
    // having finished.
    EXPECT_TRUE(ads->isAdsShow());
    ads->ShowAds();
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) view->Step(1.0f / 60.0f);
  }
  // The two frames let the engine handle the click and the layout catch up before a test looks at
  // the result.
  void ClickAt(QPointF point) {
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, point.toPoint());
    Frames(2);
  }
  // Gives null for an object that is gone, which is how the tests see that the interstitial has
  // closed.
  const QRectF* RectOf(const std::string& name) {
    return view->layout().RectOf(app.engine().Find(name));
  }

  // Declaration order matters: the app's constructor uses the directory's path, and the view,
  // declared last, is destroyed while the app's engine still exists.
  TempDir dir;
  App app;
  std::unique_ptr<player::SceneView> view;
};

TEST(InterstitialWindow, CoversTheScreenUntilItsCloseButtonIsClicked) {
  InterstitialWindow w;
  const QRectF* overlay = w.RectOf("Interstitial");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->toRect(), w.view->rect());
  if (const char* shot = std::getenv("VN_INTERSTITIAL_SHOT")) w.view->grab().save(shot);

  // The category row under the dimmed backdrop takes no click while the ad is up.
  const auto* row = w.view->layout().RectOf(
      w.app.engine().FindPath("Main/Canvas/CatList/CatView/CatPar/0001Cat1/0001Category"));
  ASSERT_NE(row, nullptr);
  w.ClickAt(row->center());
  EXPECT_NE(w.RectOf("Interstitial"), nullptr);
  EXPECT_EQ(w.app.engine().Find("NotesList"), nullptr) << "the notes list did not open";

  const QRectF* close = w.RectOf("InterstitialClose");
  ASSERT_NE(close, nullptr);
  // Drops the lines logged so far, so the message found later must come from this click.
  w.app.engine().log().TakeNew();
  w.ClickAt(close->center());
  EXPECT_EQ(w.RectOf("Interstitial"), nullptr);
  const auto log = w.app.engine().log().TakeNew();
  EXPECT_NE(std::find(log.begin(), log.end(), "Interstitial closed"), log.end());
}

}  // namespace
}  // namespace vn::test
