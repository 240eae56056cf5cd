/*
 * Builds the form for the model context server: switch, port and status first, then the address,
 * the client choice and the setup snippet for that client. Most labels and both copy buttons are
 * created empty and get their contents in one refresh callback. That callback runs once at the end
 * of construction and again whenever the pane reports a change. The port goes the other way, from
 * the field to the pane, when editing finishes. The helpers at the top draw the small symbols and
 * the box behind the snippet.
 */
#include "Ovra/Interface/Settings/ModelContextServerPaneWidget.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ovra {
namespace {

// Two overlapping pages: the copy symbol.
QIcon copySymbol(const QColor& color) {
    // The pixmap has two device pixels to each logical one, 32 by 32 for a 16 by 16 symbol. With
    // the ratio set before painting, the coordinates below stay in logical units.
    const qreal scale = 2;
    QPixmap pixmap(QSize(16, 16) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.3));
    painter.setBrush(Qt::NoBrush);
    // The back page shows only where the front one does not cover it.
    painter.drawPolyline(QPolygonF({QPointF(2.5, 10.5), QPointF(2.5, 1.5), QPointF(9.5, 1.5), QPointF(9.5, 4.5)}));
    painter.drawRoundedRect(QRectF(5.5, 4.5, 8, 10), 1.5, 1.5);
    return QIcon(pixmap);
}

// The dot beside "Running".
QLabel* dot(const QColor& color) {
    // Drawn at double density like the copy symbol: 20 by 20 device pixels for a 10 by 10 label,
    // with a one-unit margin around the circle so that its smoothed edge is not cut off.
    const qreal scale = 2;
    QPixmap pixmap(QSize(10, 10) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    auto* label = new QLabel();
    label->setPixmap(pixmap);
    return label;
}

// Slightly smaller than the base font, at 0.92 of its size. If the family is not installed, Qt
// substitutes another font.
QFont monospacedCallout(const QFont& base) {
    QFont font = scaledFont(base, 0.92);
    font.setFamily("DejaVu Sans Mono");
    return font;
}

// A rounded box in the quaternary fill holding the snippet and its copy button.
class SnippetBox : public QWidget {
public:
    // The fill is fixed at construction; a different colour needs a new box.
    explicit SnippetBox(QColor fill) : fill_(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QColor fill_;
};

}  // namespace

// The colour is painted into the icon here and does not follow later palette changes. The text is
// not shown in the icon-only style.
CopyButton::CopyButton(std::string value, const QColor& color, QWidget* parent)
    : QToolButton(parent), value_(std::move(value)) {
    setIcon(copySymbol(color));
    setIconSize(QSize(16, 16));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setText("Copy");
    setToolTip("Copy");
    setAccessibleName("Copy");
    // value_ is read at the moment of the click, so the button copies whatever setValue stored
    // last.
    QObject::connect(this, &QToolButton::clicked, [this] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(value_));
    });
}

// The pane is moved into pane_ before the body runs, and the body and callbacks reach it through
// there.
ModelContextServerPaneWidget::ModelContextServerPaneWidget(std::unique_ptr<ModelContextServerPane> pane, QWidget* parent)
    : QWidget(parent), pane_(std::move(pane)), form_(this) {
    ModelContextServerPane& model = *pane_;
    const FormStyle& style = form_.style();

    QWidget* server = form_.section(std::nullopt, ModelContextServerPane::serverFooter);
    form_.toggle(server, model.enabled());

    portField_ = new QLineEdit();
    portField_->setAccessibleName("Port");
    portField_->setFixedWidth(80);
    portField_->setAlignment(Qt::AlignRight);
    // Whole numbers only, never grouped; the range is the model's to clamp.
    portField_->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{1,9}"), portField_));
    QObject::connect(portField_, &QLineEdit::editingFinished, [this] {
        // A text the pane does not accept is replaced by the port it still holds. An empty field
        // or a lone minus sign does not get this far, because the validator does not count it as
        // complete. Nine digits at most keep the number below 2,147,483,647, the largest 32-bit
        // signed integer.
        if (!pane_->commitPortText(portField_->text().toStdString())) {
            portField_->setText(QString::fromStdString(ModelContextServerPane::portText(pane_->port())));
        }
    });
    form_.labelledRow(server, "Port", portField_);

    auto* status = new QWidget();
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    QLabel* statusDot = dot(style.success);
    QLabel* statusText = form_.text("");
    statusText->setObjectName("status");
    statusLayout->addWidget(statusDot);
    statusLayout->addWidget(statusText);
    form_.labelledRow(server, "Status", status);

    QWidget* client = form_.section(ModelContextServerPane::clientHeader, ModelContextServerPane::clientFooter);
    auto* addressRow = new QWidget();
    auto* addressLayout = new QHBoxLayout(addressRow);
    addressLayout->setContentsMargins(0, 0, 0, 0);
    addressLayout->setSpacing(4);
    QLabel* address = form_.text("");
    address->setObjectName("address");
    address->setFont(monospacedCallout(address->font()));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts with nothing to copy; the first refresh gives it the address.
    auto* copyAddress = new CopyButton("", style.secondaryText);
    copyAddress->setObjectName("copyAddress");
    addressLayout->addWidget(address);
    addressLayout->addWidget(copyAddress);
    form_.labelledRow(client, "Address", addressRow);

    form_.picker(client, model.clientPicker());

    auto* setup = new QWidget();
    auto* setupLayout = new QVBoxLayout(setup);
    setupLayout->setContentsMargins(0, 0, 0, 0);
    setupLayout->setSpacing(8);
    QLabel* instruction = form_.text("", FormBuilder::TextRole::secondary);
    instruction->setObjectName("instruction");
    instruction->setWordWrap(true);
    instruction->setFont(scaledFont(instruction->font(), 0.92));
    setupLayout->addWidget(instruction);
    // The box is tinted with the text colour at 6 percent opacity, so it comes out slightly darker
    // than a light background and slightly lighter than a dark one.
    QColor fill = style.text;
    fill.setAlphaF(0.06);
    auto* snippetBox = new SnippetBox(fill);
    auto* snippetLayout = new QHBoxLayout(snippetBox);
    snippetLayout->setContentsMargins(10, 10, 10, 10);
    snippetLayout->setSpacing(8);
    QLabel* snippet = form_.text("");
    snippet->setObjectName("snippet");
    snippet->setFont(monospacedCallout(snippet->font()));
    snippet->setWordWrap(true);
    snippet->setTextInteractionFlags(Qt::TextSelectableByMouse);
    snippet->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* copySnippet = new CopyButton("", style.secondaryText);
    copySnippet->setObjectName("copySnippet");
    snippetLayout->addWidget(snippet, 1);
    // Aligned to the top so that the button stays beside the first line when the snippet wraps
    // over several.
    snippetLayout->addWidget(copySnippet, 0, Qt::AlignTop);
    setupLayout->addWidget(snippetBox);
    form_.row(client, setup);
    form_.finish();

    // The widgets captured here are children of this widget and the callback is held by form_, so
    // the pointers are good for as long as the form is refreshed.
    form_.onRefresh([this, statusDot, statusText, address, copyAddress, instruction, snippet, copySnippet] {
        const ModelContextServerPane& model = *pane_;
        // While the user is in the field its text is left alone, or a status change in the middle
        // of typing would overwrite the digits.
        if (!portField_->hasFocus()) {
            const QSignalBlocker blocker(portField_);
            portField_->setText(QString::fromStdString(ModelContextServerPane::portText(model.port())));
        }
        const auto state = model.status();
        const FormStyle& style = form_.style();
        statusDot->setVisible(state.showsDot);
        statusText->setText(QString::fromStdString(state.text));
        // Works on a copy of the label's palette and changes one role, so its other colours stay
        // as they were. Any tone besides success and failure gets the secondary colour.
        QPalette colors = statusText->palette();
        using Tone = ModelContextServerPane::Status::Tone;
        colors.setColor(QPalette::WindowText, state.tone == Tone::success   ? style.success
                                              : state.tone == Tone::failure ? style.failure
                                                                            : style.secondaryText);
        statusText->setPalette(colors);

        const QString shownAddress = QString::fromStdString(model.address());
        // A long address loses its middle to fit 320 pixels, which keeps its start and its end
        // readable.
        address->setText(address->fontMetrics().elidedText(shownAddress, Qt::ElideMiddle, 320));
        // Takes the full address from the pane, not the label's text, which may have been
        // shortened.
        copyAddress->setValue(model.address());
        instruction->setText(QString::fromStdString(ModelContextServerPane::instruction(model.client())));
        const std::string text = model.snippet();
        // A changed snippet starts with no selection.
        if (snippet->text().toStdString() != text) snippet->setText(QString::fromStdString(text));
        copySnippet->setValue(text);
    });
    model.onChange = [this] { form_.refresh(); };
    // Fills the labels, the port field and the copy buttons, which are all empty up to here.
    form_.refresh();
}

// onChange captures this, so it goes first. The children are deleted before pane_ and form_, which
// their connections use.
ModelContextServerPaneWidget::~ModelContextServerPaneWidget() {
    pane_->onChange = nullptr;
    deleteChildWidgets(this);
}

}  // namespace ovra
