#include <gtest/gtest.h>
#include <QApplication>

// The window's tests need one QApplication for the whole program (on the offscreen platform).
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
