/*
 * Builds the heading as a column of labels in a new widget, leaving out the caption or text that
 * is not set. The widget has no parent, so the caller takes it over, usually by adding it to a
 * layout.
 */
#include "Ovra/Interface/GuidedStart/StepHeader.hpp"

#include <QVBoxLayout>

namespace ovra {

QWidget* StepHeader::make(const GuidedStartStyle& style) const {
    auto* header = new QWidget();
    header->setObjectName("stepHeader");
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (caption) {
        QFont font = GuidedStartStyle::font(11, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        QString upper = QString::fromStdString(*caption).toUpper();
        QLabel* label = GuidedStartStyle::label(upper.toStdString(), font, style.accent());
        layout->addWidget(label);
    }
    // The label's name hides the member of the same name, even in its own initialiser, hence
    // this->.
    QLabel* title = GuidedStartStyle::label(this->title, GuidedStartStyle::serif(30), style.ink());
    title->setObjectName("title");
    layout->addWidget(title);
    if (text) {
        QLabel* body = GuidedStartStyle::label(*text, GuidedStartStyle::title3(), style.secondary(), true);
        body->setObjectName("text");
        layout->addWidget(body);
    }
    return header;
}

}  // namespace ovra
