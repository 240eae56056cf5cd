/*
 * Draws a blurred, coloured copy of a shape's silhouette, moved by an offset. The shape is
 * rendered as an alpha mask with room around it for the blur, softened by repeated box blurs,
 * tinted and cached as an image. Later calls with the same outline skip all that and only place
 * the cached image, so position and offset stay out of the cache.
 */
#include "Ovra/Interface/SoftShadow.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ovra {

namespace {

// One pass of a box blur of half-width `reach` over the alpha channel, along rows or columns.
void boxBlur(std::vector<float>& alpha, int width, int height, int reach, bool alongRows) {
    if (reach <= 0) return;
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int stride = alongRows ? 1 : width;
    // The results overwrite the samples in place, so the window reads from this copy of the line.
    std::vector<float> line(length);
    const float scale = 1.0f / static_cast<float>(2 * reach + 1);
    for (int l = 0; l < lines; ++l) {
        float* start = alpha.data() + (alongRows ? l * width : l);
        for (int i = 0; i < length; ++i) line[i] = start[i * stride];
        float sum = 0;
        // Samples beyond the ends count as zero, so the mask fades out at its borders.
        for (int i = -reach; i <= reach; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
        for (int i = 0; i < length; ++i) {
            start[i * stride] = sum * scale;
            const int entering = i + reach + 1;
            const int leaving = i - reach;
            if (entering < length) sum += line[entering];
            if (leaving >= 0) sum -= line[leaving];
        }
    }
}

}  // namespace

void SoftShadow::draw(QPainter& painter, const QPainterPath& shape) const {
    const QRectF bounds = shape.boundingRect();
    if (bounds.isEmpty() || color_.alpha() == 0) return;
    // The blur's radius is about two standard deviations; three of them reach the visible end.
    const double deviation = radius_ / 2;
    // For a radius of 40 the deviation is 20 and the margin 60 points; the scale below is then
    // 4/20 = 0.2 and the blur's reach 4 pixels. Above a deviation of 4 the reach stays at 4, and
    // the image shrinks instead.
    const double margin = std::ceil(3 * deviation);
    const QPainterPath atOrigin = shape.translated(-bounds.topLeft());
    // Colour and radius have no setters, so the outline alone decides whether the cached image
    // still fits.
    if (silhouette_.isNull() || silhouetteShape_ != atOrigin) {
        // Blurred at a quarter of the size at most: the result is soft, so nothing is lost.
        const double scale = deviation > 4 ? 4 / deviation : 1;
        const int width = std::max(1, static_cast<int>(std::ceil((bounds.width() + 2 * margin) * scale)));
        const int height = std::max(1, static_cast<int>(std::ceil((bounds.height() + 2 * margin) * scale)));
        QImage mask(width, height, QImage::Format_Alpha8);
        mask.fill(0);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing, true);
            maskPainter.scale(scale, scale);
            // Applied to points before the scaling, so the margin shrinks along with the shape.
            maskPainter.translate(margin, margin);
            maskPainter.fillPath(atOrigin, Qt::black);
        }
        std::vector<float> alpha(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            // Read by scan line because QImage pads each line to a multiple of four bytes; the
            // mask cannot be indexed as one run of width * height.
            const uchar* row = mask.constScanLine(y);
            for (int x = 0; x < width; ++x) alpha[y * width + x] = row[x];
        }
        // Three box blurs come close to a Gaussian of the same deviation.
        const int reach = static_cast<int>(std::lround(deviation * scale));
        for (int pass = 0; pass < 3; ++pass) {
            boxBlur(alpha, width, height, reach, true);
            boxBlur(alpha, width, height, reach, false);
        }
        silhouette_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(silhouette_.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const double coverage = std::clamp(alpha[y * width + x] / 255.0, 0.0, 1.0) * color_.alphaF();
                // The image's format expects colour channels already multiplied by alpha.
                row[x] = qPremultiply(qRgba(color_.red(), color_.green(), color_.blue(),
                                            static_cast<int>(std::lround(coverage * 255))));
            }
        }
        silhouetteShape_ = atOrigin;
        silhouetteScale_ = scale;
    }
    // The size comes from the image's pixels, not from the bounds: the pixel size was rounded up,
    // and this way the picture is not squeezed.
    const QRectF target(bounds.left() - margin + offset_.x(), bounds.top() - margin + offset_.y(),
                        silhouette_.width() / silhouetteScale_, silhouette_.height() / silhouetteScale_);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, silhouette_);
    painter.restore();
}

}  // namespace ovra
