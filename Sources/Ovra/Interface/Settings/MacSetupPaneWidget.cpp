/*
 * Shows the setup checks as rows with a symbol, a title, an optional explanation and an optional
 * button that opens the matching settings. The build function given to FormHost creates the rows
 * from the pane's current list. When the pane reports a change the form is rebuilt as a whole,
 * since a row's symbol and parts depend on its state.
 */
#include "Ovra/Interface/Settings/MacSetupPaneWidget.hpp"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Ovra/Interface/Settings/SymbolImage.hpp"

namespace ovra {

MacSetupPaneWidget::MacSetupPaneWidget(std::unique_ptr<MacSetupPane> pane, QWidget* parent)
    : FormHost(parent), pane_(std::move(pane)) {
    setBuild([this](FormBuilder& form) {
        QWidget* section = form.section(std::nullopt, MacSetupPane::footer);
        const FormStyle& style = form.style();
        for (const auto& row : pane_->rows()) {
            auto* line = new QWidget();
            line->setObjectName(QString::fromStdString(row.title));
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            auto* symbol = new QLabel();
            const QColor orange(0xFF, 0x95, 0x00);
            symbol->setPixmap(SymbolImage::make(row.isSatisfied ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
                                                18, row.isSatisfied ? style.success : orange));
            layout->addWidget(symbol, 0, Qt::AlignTop);
            auto* texts = new QWidget();
            auto* textLayout = new QVBoxLayout(texts);
            textLayout->setContentsMargins(0, 0, 0, 0);
            textLayout->setSpacing(2);
            textLayout->addWidget(form.text(row.title));
            if (row.explanation) textLayout->addWidget(form.text(*row.explanation, FormBuilder::TextRole::footnote));
            layout->addWidget(texts, 1, Qt::AlignTop);
            if (row.settingsAddress) {
                auto* open = new QPushButton(MacSetupPane::openSettingsTitle);
                // The click comes long after the loop has ended, so the connection keeps its own
                // copy of the row rather than a reference into the list.
                const MacSetupPane::Row opened = row;
                QObject::connect(open, &QPushButton::clicked, [this, opened] { pane_->openSettings(opened); });
                layout->addWidget(open, 0, Qt::AlignTop);
            }
            form.row(section, line);
        }
    });
    // Set before appear(), so a change reported during that call already rebuilds the form.
    pane_->onChange = [this] { rebuild(); };
    pane_->appear();
}

// pane_ is destroyed before the FormHost base, so the form is cleared here while the pane its
// buttons refer to is still alive.
MacSetupPaneWidget::~MacSetupPaneWidget() {
    pane_->onChange = nullptr;
    clearForm();
}

}  // namespace ovra
