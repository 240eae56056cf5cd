/*
 * Paints an application's icon as a coloured rounded plate with a white letter. Nothing is cached
 * here: each call looks up the process and draws a new picture.
 */
#include "Ovra/Interface/ApplicationIcons.hpp"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "Platform/ApplicationAppearance.hpp"

namespace ovra {

std::shared_ptr<const QImage> ApplicationIcons::icon(std::int32_t processIdentifier) const {
    auto application = workspace_.runningApplication(processIdentifier);
    if (!application) return nullptr;
    // The colour follows the bundle identifier, else the name, else the process number, so only in
    // the last case does it depend on the process. The letter below comes from the name alone.
    const std::string identity = application->bundleIdentifier
                                     ? *application->bundleIdentifier
                                     : application->localizedName.value_or(std::to_string(processIdentifier));
    auto image = std::make_shared<QImage>(side, side, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    QPainter painter(image.get());
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath plate;
    // A margin of 6 on each side leaves a plate of 116 by 116.
    plate.addRoundedRect(QRectF(6, 6, side - 12, side - 12), 26, 26);
    painter.fillPath(plate, QColor::fromRgba(platform::applicationColor(identity)));
    QFont font = painter.font();
    font.setPixelSize(side / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const std::string letter = platform::applicationIconLetter(application->localizedName.value_or(""));
    painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QString::fromStdString(letter));
    return image;
}

}  // namespace ovra
