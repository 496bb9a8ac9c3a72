#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTest>
#include <QWidget>
#include <string>

namespace clikora::testing {

// The widget under `root` with the object name, failing the test when none is found.
template <typename T = QWidget>
T* findNamed(const QWidget& root, const QString& name) {
  T* found = root.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << "no " << name.toStdString();
  return found;
}

// Clicks the middle of a widget, or a point in it, with the left button.
inline void click(QWidget* widget, QPoint at = {}) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier,
                    at.isNull() ? widget->rect().center() : at);
}

// Lets posted events (layouts, deferred deletes) run.
inline void processEvents() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Whether an image shows more than one colour.
inline bool hasSeveralColors(const QImage& image) {
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return true;
  return false;
}

// Grabs the widget as the user sees it and writes <build>/screenshots/<name>.png;
// checks the picture has the widget's size and is not one flat colour.
inline void saveScreenshot(QWidget& widget, const std::string& name) {
  processEvents();
  const QPixmap picture = widget.grab();
  const QImage image = picture.toImage();
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), widget.size()) << name;
  EXPECT_TRUE(hasSeveralColors(image)) << name << " is one flat colour";
  const QDir directory(QStringLiteral(CLIKORA_SCREENSHOT_DIR));
  ASSERT_TRUE(directory.mkpath(QStringLiteral(".")));
  const QString path = directory.filePath(QString::fromStdString(name) + QStringLiteral(".png"));
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

}  // namespace clikora::testing
