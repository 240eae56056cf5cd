#include "Ovra/Interface/GuidedStart/SetupStepView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"
#include "Ovra/Interface/GuidedStart/StepHeader.hpp"

namespace ovra {
namespace {

// A linear progress bar in one tint.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(GuidedStartStyle style) : style_(style) { setFixedHeight(6); }
    void set(double value, const QColor& tint) {
        value_ = value;
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style_.rule());
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setBrush(tint_);
        if (value_ > 0) painter.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 3, 3);
    }

private:
    GuidedStartStyle style_;
    double value_ = 0;
    QColor tint_;
};

class Symbol : public QWidget {
public:
    Symbol(std::string name, QColor color, int size) : name_(std::move(name)), color_(color) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        GuidedStartSymbols::draw(painter, name_, QRectF(rect()), color_);
    }

private:
    std::string name_;
    QColor color_;
};

// A 1-point line in the rule colour, indented from the leading edge.
QWidget* separator(const GuidedStartStyle& style, int indent) {
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(indent, 0, 0, 0);
    auto* line = new QWidget();
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette colors = line->palette();
    colors.setColor(QPalette::Window, style.rule());
    line->setPalette(colors);
    layout->addWidget(line);
    return holder;
}

}  // namespace

SetupStepView::SetupStepView(SystemSetupMonitor& monitor, SetupActions& actions, GuidedStartStyle style, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<SetupStep>(monitor, actions)), style_(style) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(StepHeader{std::nullopt, "Set up your Mac", "Ovra works best with these macOS settings."}.make(style));

    auto* progressRow = new QWidget();
    auto* progressLayout = new QHBoxLayout(progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(12);
    progress_ = new ProgressBar(style);
    progressText_ = GuidedStartStyle::label("", GuidedStartStyle::callout(QFont::Medium), style.secondary());
    progressText_->setObjectName("progressText");
    progressLayout->addWidget(progress_, 1);
    progressLayout->addWidget(progressText_);
    layout->addWidget(progressRow);

    rows_ = new QWidget();
    auto* rowsLayout = new QVBoxLayout(rows_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    layout->addWidget(rows_);
    layout->addStretch(1);

    model_->onChange = [this] { rebuildRows(); };
    rebuildRows();
    model_->appear();
}

SetupStepView::~SetupStepView() { model_->onChange = nullptr; }

void SetupStepView::rebuildRows() {
    const SetupStep& model = *model_;
    static_cast<ProgressBar*>(progress_)->set(model.progress(), model.isAllSet() ? style_.success() : style_.inkMuted());
    progressText_->setText(QString::fromStdString(model.progressText()));

    // The rows are rebuilt later: the click that caused the change may run in one of them.
    QLayout* layout = rows_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const auto& checks = model.checks();
    for (std::size_t index = 0; index < checks.size(); ++index) {
        const SystemSetupCheck& check = checks[index];
        auto* row = new QWidget();
        row->setObjectName(QString::fromStdString(check.title));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 11, 0, 11);
        rowLayout->setSpacing(14);

        auto* texts = new QWidget();
        auto* textsLayout = new QVBoxLayout(texts);
        textsLayout->setContentsMargins(0, 0, 0, 0);
        textsLayout->setSpacing(2);
        auto* titleRow = new QWidget();
        auto* titleLayout = new QHBoxLayout(titleRow);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(14);
        titleLayout->addWidget(new Symbol(check.isSatisfied ? "checkmark.circle.fill" : "circle",
                                          check.isSatisfied ? style_.success() : style_.inkMuted(), 22));
        titleLayout->addWidget(GuidedStartStyle::label(check.title, GuidedStartStyle::body(QFont::Medium), style_.ink()), 1);
        textsLayout->addWidget(titleRow);
        QLabel* explanation =
            GuidedStartStyle::label(check.explanation, GuidedStartStyle::callout(), style_.secondary(), true);
        explanation->setContentsMargins(36, 0, 0, 0);
        textsLayout->addWidget(explanation);
        rowLayout->addWidget(texts, 1);
        rowLayout->addSpacing(12);

        if (auto fix = SetupStep::fixTitle(check)) {
            auto* button = new QPushButton(QString::fromStdString(*fix).replace('&', "&&"));
            style_.styleButton(*button, GuidedStartButton::Style::bordered, style_.ink());
            const SystemSetupCheck fixed = check;
            QObject::connect(button, &QPushButton::clicked, [this, fixed] { model_->fix(fixed); });
            rowLayout->addWidget(button, 0, Qt::AlignVCenter);
        }
        layout->addWidget(row);
        if (index + 1 < checks.size()) layout->addWidget(separator(style_, 36));
    }
}

}  // namespace ovra
