#include <gtest/gtest.h>
#include <QApplication>

// One QApplication for the whole program. The tests never need a display: the offscreen platform
// is the default, also when CTest lists the tests without the test environment.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
