#include "Ovra/Interface/GuidedStart/LessonStepView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"
#include "Ovra/Interface/GuidedStart/StepHeader.hpp"

namespace ovra {
namespace {

// The goal line: its symbol and sentence on a rounded, lightly tinted band.
class GoalLine : public QWidget {
public:
    explicit GoalLine(GuidedStartStyle style) : style_(style) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12 + 20 + 10, 12, 12, 12);
        label = GuidedStartStyle::label("", GuidedStartStyle::headline(), style.ink());
        layout->addWidget(label, 1);
    }
    void setComplete(bool complete) {
        complete_ = complete;
        update();
    }
    bool isComplete() const { return complete_; }
    QLabel* label = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor band = complete_ ? style_.success() : style_.accent();
        const QColor symbol = band;
        band.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(band);
        painter.drawRoundedRect(QRectF(rect()), 12, 12);
        GuidedStartSymbols::draw(painter, complete_ ? "checkmark.circle.fill" : "target",
                                 QRectF(12, (height() - 20) / 2.0, 20, 20), symbol);
    }

private:
    GuidedStartStyle style_;
    bool complete_ = false;
};

class SwipeSymbol : public QWidget {
public:
    explicit SwipeSymbol(QColor color) : color_(color) { setFixedSize(26, 26); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        GuidedStartSymbols::draw(painter, "hand.draw", QRectF(rect()), color_);
    }

private:
    QColor color_;
};

}  // namespace

LessonStepView::LessonStepView(Lesson lesson, PracticeStrip& practice, PreferencesStore& store,
                               platform::RunLoop& runLoop, GuidedStartStyle style, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<LessonStep>(lesson, practice, store, runLoop)), style_(style) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    layout->addWidget(StepHeader{std::nullopt, LessonText::title(lesson), LessonText::introduction(lesson)}.make(style));

    auto* goal = new GoalLine(style);
    goal->setObjectName("goalLine");
    goal_ = goal;
    goalText_ = goal->label;
    goalText_->setObjectName("goalText");
    layout->addWidget(goal_);

    auto* strip = new PracticeStripView(practice, runLoop, style);
    strip->setFixedHeight(240);
    layout->addWidget(strip);

    auto* keys = new QWidget();
    auto* keysLayout = new QHBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    keysLayout->setSpacing(36);
    keysLayout->addStretch(1);
    if (lesson == Lesson::trackpad) {
        auto* swipe = new QWidget();
        auto* swipeLayout = new QHBoxLayout(swipe);
        swipeLayout->setContentsMargins(0, 0, 0, 0);
        swipeLayout->setSpacing(10);
        swipeLayout->addWidget(new SwipeSymbol(style.accent()));
        swipeText_ = GuidedStartStyle::label("", GuidedStartStyle::headline(), style.ink());
        swipeText_->setObjectName("swipeInstruction");
        swipeLayout->addWidget(swipeText_);
        keysLayout->addWidget(swipe);
    }
    for (const auto& key : model_->keys()) {
        auto* column = new QWidget();
        auto* columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(6);
        auto* caps = new KeycapRowView(key.keycaps, style, &runLoop);
        keycaps_.push_back(caps);
        columnLayout->addWidget(caps, 0, Qt::AlignHCenter);
        QLabel* label = GuidedStartStyle::label(key.label, GuidedStartStyle::callout(), style.secondary());
        label->setAlignment(Qt::AlignHCenter);
        columnLayout->addWidget(label, 0, Qt::AlignHCenter);
        keysLayout->addWidget(column);
    }
    keysLayout->addStretch(1);
    layout->addWidget(keys);
    layout->addStretch(1);

    model_->onChange = [this] { showState(); };
    showState();
}

LessonStepView::~LessonStepView() { model_->onChange = nullptr; }

void LessonStepView::showState() {
    static_cast<GoalLine*>(goal_)->setComplete(model_->isComplete());
    goalText_->setText(QString::fromStdString(model_->goalText()));
    if (swipeText_) swipeText_->setText(QString::fromStdString(model_->swipeInstruction()));
    const auto keys = model_->keys();
    for (std::size_t index = 0; index < keys.size() && index < keycaps_.size(); ++index) {
        keycaps_[index]->setRow(keys[index].keycaps);
    }
}

}  // namespace ovra
