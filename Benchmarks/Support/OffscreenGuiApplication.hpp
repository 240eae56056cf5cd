#pragma once

#include <stdlib.h>

#include <QGuiApplication>

namespace ovra::benchmarks {

// Painting with QPainter wants a QGuiApplication: one on the offscreen platform, made on first
// use, so that no benchmark opens a window of Qt's own.
inline void ensureOffscreenGuiApplication() {
    if (QGuiApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "ovra-benchmark";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

}  // namespace ovra::benchmarks
