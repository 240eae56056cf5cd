/*
 * Lays out one lesson page and mirrors its LessonStep model in the widgets. The model and the
 * strip view are given the same practice strip. When the model reports a change, showState()
 * copies its completion, texts and key rows into the existing widgets, which run their own
 * animations; nothing is rebuilt. The constructor calls it once to fill in the texts that were
 * created empty.
 */
#include "Ovra/Interface/GuidedStart/LessonStepView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "Ovra/Interface/GuidedStart/GuidedStartSymbols.hpp"
#include "Ovra/Interface/GuidedStart/StepHeader.hpp"

namespace ovra {
namespace {

// Wraps the hand symbol in a widget of fixed size, so that a layout can place it beside the swipe
// instruction.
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

    // Built with the model's present state, so the first showState() finds nothing to animate.
    goal_ = new LessonGoalLine(runLoop, style, model_->isComplete());
    goal_->setObjectName("goalLine");
    goalText_ = goal_->label();
    goalText_->setObjectName("goalText");
    layout->addWidget(goal_);

    auto* strip = new PracticeStripView(practice, runLoop, style);
    strip->setFixedHeight(240);
    layout->addWidget(strip);

    auto* keys = new QWidget();
    auto* keysLayout = new QHBoxLayout(keys);
    keysLayout->setContentsMargins(0, 0, 0, 0);
    keysLayout->setSpacing(36);
    // This stretch and its twin after the last key share the spare width and so centre the row.
    keysLayout->addStretch(1);
    // Only the trackpad lesson gets a swipe instruction; for the others swipeText_ stays null,
    // which showState() checks.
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
        // Passing the run loop makes the caps fade; without one their light would switch at once.
        auto* caps = new KeycapRowView(key.keycaps, style, &runLoop);
        // Kept in the order of the model's keys, because showState() pairs the two lists by index.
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

    // Connected last, since showState() needs the widgets built above.
    model_->onChange = [this] { showState(); };
    showState();
}

// The callback captures this page, so it is cut before the model is torn down and could call into
// a half-destroyed object.
LessonStepView::~LessonStepView() { model_->onChange = nullptr; }

void LessonStepView::showState() {
    goal_->setComplete(model_->isComplete());
    goalText_->setText(QString::fromStdString(model_->goalText()));
    if (swipeText_) swipeText_->setText(QString::fromStdString(model_->swipeInstruction()));
    const auto keys = model_->keys();
    // Bounded by both lists: keys beyond the columns built at the start are not shown, and columns
    // without a key keep their last row. The labels under the caps are set once and not refreshed
    // here.
    for (std::size_t index = 0; index < keys.size() && index < keycaps_.size(); ++index) {
        keycaps_[index]->setRow(keys[index].keycaps);
    }
}

}  // namespace ovra
