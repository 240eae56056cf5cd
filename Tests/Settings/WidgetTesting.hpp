#pragma once

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ovra::test {

// The one application object of the widget tests, on the offscreen platform.
inline QApplication& qtApplication() {
    static int argc = 1;
    static char name[] = "SettingsTests";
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

// Draws the widget into a PNG under the build tree, for people to look at, and gives the
// picture for a few pixel checks.
inline QImage snapshot(QWidget& widget, const std::string& name) {
    widget.ensurePolished();
    if (widget.layout()) widget.layout()->activate();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    const char* output = std::getenv("OVRA_TEST_OUTPUT");
    const std::filesystem::path folder = std::filesystem::path(output && *output ? output : "/tmp") / "settings";
    std::filesystem::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
    return image;
}

inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

inline void type(QWidget* target, const QString& text) {
    for (QChar character : text) {
        const int key = character.isLetter() ? character.toUpper().unicode() : character.unicode();
        pressKey(target, key, Qt::NoModifier, QString(character));
    }
}

}  // namespace ovra::test
