#pragma once

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ovra::test {

// The one application object of a widget test program, on the offscreen platform, with the
// font every picture is drawn in. It is never destroyed: Qt does not survive that at exit.
inline QApplication& widgetApplication() {
    static int argc = 1;
    static char name[] = "ovra-widget-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        auto* created = new QApplication(argc, argv);
        QFont font("DejaVu Sans");
        font.setPixelSize(13);
        QApplication::setFont(font);
        return created;
    }();
    return *application;
}

// Draws the widget into <test output>/<folder>/<name>.png for people to look at, and gives
// the picture for a few pixel checks.
inline QImage widgetSnapshot(QWidget& widget, const std::string& folder, const std::string& name) {
    // Shown, as in a window: hidden widgets do not pass layout changes up.
    widget.show();
    widget.ensurePolished();
    // Nested layouts settle one level per pass after texts changed.
    for (int pass = 0; pass < 4; ++pass) {
        QApplication::sendPostedEvents();
        if (widget.layout()) widget.layout()->activate();
        QApplication::processEvents();
    }
    const QImage image = widget.grab().toImage();
    const char* output = std::getenv("OVRA_TEST_OUTPUT");
    const std::filesystem::path directory = std::filesystem::path(output && *output ? output : "/tmp") / folder;
    std::filesystem::create_directories(directory);
    image.save(QString::fromStdString((directory / (name + ".png")).string()));
    return image;
}

// The colour of a pixel, in points of the widget.
inline QColor pixel(const QImage& image, int x, int y) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

}  // namespace ovra::test
