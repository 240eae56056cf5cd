/*
 * Assembles the guided start window and keeps it in step with the GuidedStartView it owns, which
 * holds the state. Clicks and the Return key go to that view; it answers through two callbacks,
 * one that builds and swaps in a new page and one that refreshes the navigation bar. A page swap
 * refreshes the bar too. The pages refer to objects reached through the view, so the destructor
 * silences the callbacks and clears the pages before the view goes.
 */
#include "Ovra/Interface/GuidedStart/GuidedStartWindow.hpp"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QGridLayout>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include "Ovra/Interface/GuidedStart/FinishStepView.hpp"
#include "Ovra/Interface/GuidedStart/GuidedStartPageArea.hpp"
#include "Ovra/Interface/GuidedStart/LessonStepView.hpp"
#include "Ovra/Interface/GuidedStart/SetupStepView.hpp"
#include "Ovra/Interface/GuidedStart/WelcomeStepView.hpp"

namespace ovra {

GuidedStartWindow::GuidedStartWindow(GuidedStartEnvironment environment, std::function<void()> finish,
                                     std::function<void()> showShortcuts, Appearance appearance, QWidget* parent)
    : QWidget(parent),
      style_{appearance},
      view_(std::make_unique<GuidedStartView>(environment, std::move(finish), std::move(showShortcuts))) {
    // QWidget::setStyle does not take ownership, so the window becomes the style's parent to have
    // it deleted. Where the Fusion style cannot be created the default one stays.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        fusion->setParent(this);
        setStyle(fusion);
    }
    setPalette(style_.palette());
    // Without this, a window placed inside a parent widget would let the parent's background show
    // through.
    setAutoFillBackground(true);
    setFixedSize(width, height);
    setWindowTitle("Welcome to Ovra");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pageArea_ = new GuidedStartPageArea(environment.runLoop);
    // The stretch of 1 gives the pages the height that the bar leaves of the fixed 660.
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
    capsules_ = new StepCapsulesView(environment.runLoop, style_);
    capsules_->setObjectName("capsules");
    barGrid->addWidget(buttons, 0, 0);
    // Aligned vertically only, so the capsules get the cell's full width and their centre does not
    // depend on how wide the two buttons are.
    barGrid->addWidget(capsules_, 0, 0, Qt::AlignVCenter);
    layout->addWidget(bar);

    // Set once the page area, buttons and capsules exist, because both callbacks use them, and
    // before appear(), so that a change reported from there is not missed.
    view_->onStepChange = [this] { showPage(); };
    view_->onChange = [this] { showNavigation(); };
    view_->appear();
    // If appear() already reported a step, its page is in place; building another would replace it
    // at once.
    if (!pageArea_->page()) showPage();
    setFocusPolicy(Qt::StrongFocus);
}

// Members are destroyed before the QWidget base deletes its children. Left to that order, the
// pages would outlive view_, whose practice strip and preferences they were given.
GuidedStartWindow::~GuidedStartWindow() {
    view_->onStepChange = nullptr;
    view_->onChange = nullptr;
    // The pages' models observe the practice strip and the store: they go first, also those
    // replaced and not yet deleted.
    pageArea_->clear();
}

// Takes both the main Return key and the keypad's Enter. The event is accepted even if the view
// does nothing with it, so it does not travel on to a parent widget.
void GuidedStartWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        view_->pressReturn();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// By default closing a QWidget hides it without destroying it, so the view is told here and not in
// the destructor.
void GuidedStartWindow::closeEvent(QCloseEvent* event) {
    view_->disappear();
    QWidget::closeEvent(event);
}

QWidget* GuidedStartWindow::page() const { return pageArea_->page(); }

// A new step index slides the pages; another step under the same index (the list of steps
// changed) takes the old page's place as it is.
void GuidedStartWindow::showPage() {
    const int index = view_->stepIndex();
    GuidedStartPageArea::Change change = GuidedStartPageArea::Change::inPlace;
    // The first page has nothing to slide against and goes in place. Later, a move from index 1 to
    // 2 differs from shownIndex_ and slides, in the direction the view reports.
    if (pageArea_->page() && index != shownIndex_) {
        change = view_->movesForward() ? GuidedStartPageArea::Change::forward : GuidedStartPageArea::Change::back;
    }
    shownIndex_ = index;
    QWidget* page = makePage();
    page->setObjectName("page");
    pageArea_->replacePage(page, change);
    showNavigation();
}

// Returns a new page without a parent; showPage() hands it to the page area.
QWidget* GuidedStartWindow::makePage() {
    GuidedStartEnvironment& environment = view_->environment();
    const GuidedStartStep step = view_->shownStep();
    switch (step.kind) {
    case GuidedStartStep::Kind::welcome: return new WelcomeStepView(environment.runLoop, style_);
    case GuidedStartStep::Kind::setup:
        return new SetupStepView(environment.setupMonitor, environment.setupActions, environment.runLoop, style_);
    case GuidedStartStep::Kind::lesson:
        return new LessonStepView(step.lesson, view_->practice(), environment.store, environment.runLoop, style_);
    case GuidedStartStep::Kind::finish:
        return new FinishStepView(view_->preferences(), [this] { view_->showShortcuts(); }, style_);
    }
    // Reached if `kind` holds none of the listed values. An empty page keeps the result non-null,
    // as showPage() uses it unchecked.
    return new QWidget();
}

void GuidedStartWindow::showNavigation() {
    // Invisible and inert on the first step, yet it keeps its place.
    back_->setEnabled(view_->canGoBack());
    // A new effect on each refresh does not pile up: setGraphicsEffect() deletes the one it
    // replaces.
    auto* effect = new QGraphicsOpacityEffect(back_);
    effect->setOpacity(view_->canGoBack() ? 1.0 : 0.0);
    back_->setGraphicsEffect(effect);

    const GuidedStartButton button = view_->primaryButton();
    // A single & in a button's text marks a shortcut letter and is not shown; "A & B" is passed as
    // "A && B" to read as written.
    primary_->setText(QString::fromStdString(button.title).replace('&', "&&"));
    style_.styleButton(*primary_, button.style, style_.accent(), true);
    // Qt lets a default button answer Return only inside a QDialog, hence keyPressEvent().
    primary_->setDefault(button.isDefaultAction);

    capsules_->setSteps(static_cast<int>(view_->steps().size()), view_->stepIndex());
    capsules_->raise();
}

}  // namespace ovra
