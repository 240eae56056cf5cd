#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include "Platform/PixelImage.hpp"
#include "Platform/Simulated/DesktopScene.hpp"

namespace ovra::sim::view {

// Draws the simulated desktop as a person would see it: every display with its desktop
// picture and menu bar, the Dock, the applications' windows in z-order with their title bars
// and titles, and our own windows (panels) from their content at their level and alpha.
class DesktopPainter {
public:
    struct Options {
        // Pixels per point.
        double scale = 1;
        bool drawsPointer = false;
    };

    // The picture covers the bounding box of all displays, clear where no display is; empty
    // without displays.
    static QImage paint(const DesktopScene& scene, const Options& options);
    static QImage paint(const DesktopScene& scene) { return paint(scene, Options{}); }

    // One application window at `target` (a title bar in its colour with its title, then the
    // body). Titles are drawn as plain text.
    static void paintWindow(QPainter& painter, const SceneWindow& window, const QRectF& target);

    // The window alone, scaled to fit a picture of that pixel size (what the capture service
    // delivers); the rest of the picture stays clear.
    static platform::PixelImage renderWindow(const SceneWindow& window, int width, int height);

    static QImage toImage(const platform::PixelImage& image);
    static platform::PixelImage toPixelImage(const QImage& image);
};

}  // namespace ovra::sim::view
