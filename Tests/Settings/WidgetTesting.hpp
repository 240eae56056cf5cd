/*
 * Helpers that send key events straight to a widget and save pictures of widgets for the settings
 * tests.
 */
#pragma once

#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <string>

#include "Support/WidgetApplication.hpp"

namespace ovra::test {

// The pictures of these tests go to <test output>/settings.
inline QImage snapshot(QWidget& widget, const std::string& name) { return widgetSnapshot(widget, "settings", name); }

// sendEvent delivers at once and to the target itself, whichever widget has the focus, so results
// can be checked on return.
inline void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

// Qt's letter key codes are those of the capitals: "a" is sent as key 65 with the text "a".
inline void type(QWidget* target, const QString& text) {
    for (QChar character : text) {
        const int key = character.isLetter() ? character.toUpper().unicode() : character.unicode();
        pressKey(target, key, Qt::NoModifier, QString(character));
    }
}

}  // namespace ovra::test
