#include "Ovra/Interface/GuidedStart/GuidedStartWindow.hpp"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QGridLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include "Ovra/Interface/GuidedStart/FinishStepView.hpp"
#include "Ovra/Interface/GuidedStart/LessonStepView.hpp"
#include "Ovra/Interface/GuidedStart/SetupStepView.hpp"
#include "Ovra/Interface/GuidedStart/WelcomeStepView.hpp"

namespace ovra {
namespace {

// One capsule per step; the current one long and in the accent colour.
class StepCapsules : public QWidget {
public:
    StepCapsules(GuidedStartView& view, GuidedStartStyle style) : view_(view), style_(style) {
        setFixedHeight(7);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const int count = static_cast<int>(view_.steps().size());
        double total = 0;
        for (int index = 0; index < count; ++index) total += (index == view_.stepIndex() ? 20 : 7) + (index > 0 ? 6 : 0);
        double x = (width() - total) / 2;
        for (int index = 0; index < count; ++index) {
            const bool current = index == view_.stepIndex();
            const double capsuleWidth = current ? 20 : 7;
            painter.setBrush(current ? style_.accent() : style_.rule());
            painter.drawRoundedRect(QRectF(x, 0, capsuleWidth, 7), 3.5, 3.5);
            x += capsuleWidth + 6;
        }
    }

private:
    GuidedStartView& view_;
    GuidedStartStyle style_;
};

}  // namespace

GuidedStartWindow::GuidedStartWindow(GuidedStartEnvironment environment, std::function<void()> finish,
                                     std::function<void()> showShortcuts, Appearance appearance, QWidget* parent)
    : QWidget(parent),
      style_{appearance},
      view_(std::make_unique<GuidedStartView>(environment, std::move(finish), std::move(showShortcuts))) {
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        fusion->setParent(this);
        setStyle(fusion);
    }
    setPalette(style_.palette());
    setAutoFillBackground(true);
    setFixedSize(width, height);
    setWindowTitle("Welcome to Ovra");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pageArea_ = new QWidget();
    auto* pageLayout = new QVBoxLayout(pageArea_);
    pageLayout->setContentsMargins(44, 52, 44, 0);
    pageLayout->setSpacing(0);
    layout->addWidget(pageArea_, 1);

    // Two layers in one cell: the capsules centred, over the row of buttons.
    auto* bar = new QWidget();
    auto* barGrid = new QGridLayout(bar);
    barGrid->setContentsMargins(28, 20, 28, 20);
    auto* buttons = new QWidget();
    auto* barLayout = new QHBoxLayout(buttons);
    barLayout->setContentsMargins(0, 0, 0, 0);
    back_ = new QPushButton("Back");
    back_->setFlat(true);
    back_->setFont(GuidedStartStyle::font(14, QFont::Medium));
    back_->setStyleSheet(QString("QPushButton { color: %1; border: none; background: transparent; padding: 7px 4px; }")
                             .arg(style_.accent().name()));
    QObject::connect(back_, &QPushButton::clicked, [this] { view_->go(-1); });
    primary_ = new QPushButton();
    QObject::connect(primary_, &QPushButton::clicked, [this] { view_->pressPrimary(); });
    barLayout->addWidget(back_);
    barLayout->addStretch(1);
    barLayout->addWidget(primary_);
    capsules_ = new StepCapsules(*view_, style_);
    capsules_->setObjectName("capsules");
    barGrid->addWidget(buttons, 0, 0);
    barGrid->addWidget(capsules_, 0, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    view_->onStepChange = [this] { showPage(); };
    view_->onChange = [this] { showNavigation(); };
    view_->appear();
    if (!page_) showPage();
    setFocusPolicy(Qt::StrongFocus);
}

GuidedStartWindow::~GuidedStartWindow() {
    view_->onStepChange = nullptr;
    view_->onChange = nullptr;
    // The pages' models observe the practice strip and the store: they go first, also those
    // replaced and not yet deleted.
    for (QWidget* page : pageArea_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete page;
    page_ = nullptr;
}

void GuidedStartWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        view_->pressReturn();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GuidedStartWindow::closeEvent(QCloseEvent* event) {
    view_->disappear();
    QWidget::closeEvent(event);
}

void GuidedStartWindow::showPage() {
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = makePage();
    page_->setObjectName("page");
    pageArea_->layout()->addWidget(page_);
    showNavigation();
}

QWidget* GuidedStartWindow::makePage() {
    GuidedStartEnvironment& environment = view_->environment();
    const GuidedStartStep step = view_->shownStep();
    switch (step.kind) {
    case GuidedStartStep::Kind::welcome: return new WelcomeStepView(environment.runLoop, style_);
    case GuidedStartStep::Kind::setup:
        return new SetupStepView(environment.setupMonitor, environment.setupActions, style_);
    case GuidedStartStep::Kind::lesson:
        return new LessonStepView(step.lesson, view_->practice(), environment.store, environment.runLoop, style_);
    case GuidedStartStep::Kind::finish:
        return new FinishStepView(view_->preferences(), [this] { view_->showShortcuts(); }, style_);
    }
    return new QWidget();
}

void GuidedStartWindow::showNavigation() {
    // Invisible and inert on the first step, yet it keeps its place.
    back_->setEnabled(view_->canGoBack());
    auto* effect = new QGraphicsOpacityEffect(back_);
    effect->setOpacity(view_->canGoBack() ? 1.0 : 0.0);
    back_->setGraphicsEffect(effect);

    const GuidedStartButton button = view_->primaryButton();
    primary_->setText(QString::fromStdString(button.title).replace('&', "&&"));
    style_.styleButton(*primary_, button.style, style_.accent(), true);
    primary_->setDefault(button.isDefaultAction);

    capsules_->raise();
    capsules_->update();
}

}  // namespace ovra
