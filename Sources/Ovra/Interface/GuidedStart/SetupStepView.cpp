/*
 * Shows the setup checks as a progress bar and a list of rows, kept in step with a SetupStep
 * model. The model's onChange calls showChecks, which sets the bar and its text, drops rows whose
 * check is gone, updates or creates the others and lays them out in order. A fix button passes its
 * check back to the model, and what changes there returns by the same path. Rows are reused by
 * title, so a symbol can animate from its old state, while separators and fix buttons are made
 * anew.
 */
#include "Ovra/Interface/GuidedStart/SetupStepView.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <set>

#include "Ovra/Interface/GuidedStart/StepHeader.hpp"
#include "Ovra/ViewModels/GuidedStart/ViewAnimation.hpp"

namespace ovra {
namespace {

// A linear progress bar in one tint, moving to a new value on a spring.
class ProgressBar : public QWidget {
public:
    ProgressBar(platform::RunLoop& runLoop, GuidedStartStyle style)
        : style_(style), animation_(runLoop, SetupStepView::spring) {
        setFixedHeight(6);
        animation_.onFrame = [this] { update(); };
    }

    void set(double value, const QColor& tint) {
        // The first value is shown at once, since there is nothing earlier to move from.
        if (!hasValue_) {
            hasValue_ = true;
            fromValue_ = value_ = value;
            fromTint_ = tint_ = tint;
            update();
            return;
        }
        // showChecks calls this on every change of the model, so an equal value must not restart a
        // spring that is still running.
        if (value == value_ && tint == tint_) return;
        // What is shown now must be read before the targets are overwritten and the spring
        // restarts. A bar halfway from 0.2 to 0.6 sets out from 0.4 towards its new value.
        fromValue_ = shownValue();
        fromTint_ = shownTint();
        value_ = value;
        tint_ = tint;
        animation_.start();
        update();
    }

    double shownValue() const { return interpolate(fromValue_, value_, animation_.progress()); }
    // The tint takes the clamped progress, as a colour mixed beyond its end would leave the range
    // between the two tints. The value stays unclamped here and is limited when painted.
    QColor shownTint() const { return GuidedStartStyle::mix(fromTint_, tint_, animation_.clampedProgress()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style_.rule());
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
        painter.setBrush(shownTint());
        const double value = std::clamp(shownValue(), 0.0, 1.0);
        if (value > 0) painter.drawRoundedRect(QRectF(0, 0, width() * value, height()), 3, 3);
    }

private:
    GuidedStartStyle style_;
    ViewAnimation animation_;
    bool hasValue_ = false;
    double fromValue_ = 0;
    double value_ = 0;
    QColor fromTint_;
    QColor tint_;
};

// A fixed square that repaints itself on the frames of its symbol's animation. It sets only
// onFrame, because SymbolReplacement uses onFinish itself.
class SymbolView : public QWidget {
public:
    SymbolView(platform::RunLoop& runLoop, std::string name, QColor color, int size)
        : symbol(runLoop, SetupStepView::spring, std::move(name), color) {
        setFixedSize(size, size);
        symbol.animation().onFrame = [this] { update(); };
    }

    SymbolReplacement symbol;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        symbol.draw(painter, QRectF(rect()));
    }
};

// A 1-point line in the rule colour, indented from the leading edge.
QWidget* separator(const GuidedStartStyle& style, int indent) {
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(indent, 0, 0, 0);
    auto* line = new QWidget();
    line->setFixedHeight(1);
    // A plain widget paints its palette's window colour only with this set; without it the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette colors = line->palette();
    colors.setColor(QPalette::Window, style.rule());
    line->setPalette(colors);
    layout->addWidget(line);
    return holder;
}

std::string symbolName(const SystemSetupCheck& check) { return check.isSatisfied ? "checkmark.circle.fill" : "circle"; }

}  // namespace

// One check: its symbol and title, the explanation below, and the fix button while it fails.
class SetupStepView::CheckRow : public QWidget {
public:
    CheckRow(SetupStepView& page, const SystemSetupCheck& check) : page_(page) {
        const GuidedStartStyle& style = page.style_;
        setObjectName(QString::fromStdString(check.title));
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(0, 11, 0, 11);
        layout_->setSpacing(14);

        auto* texts = new QWidget();
        auto* textsLayout = new QVBoxLayout(texts);
        textsLayout->setContentsMargins(0, 0, 0, 0);
        textsLayout->setSpacing(2);
        auto* titleRow = new QWidget();
        auto* titleLayout = new QHBoxLayout(titleRow);
        titleLayout->setContentsMargins(0, 0, 0, 0);
        titleLayout->setSpacing(14);
        symbol_ = new SymbolView(page.runLoop_, symbolName(check), color(check), 22);
        titleLayout->addWidget(symbol_);
        titleLayout->addWidget(GuidedStartStyle::label(check.title, GuidedStartStyle::body(QFont::Medium), style.ink()), 1);
        textsLayout->addWidget(titleRow);
        explanation_ = GuidedStartStyle::label(check.explanation, GuidedStartStyle::callout(), style.secondary(), true);
        // 36 is the symbol's 22 plus the title row's spacing of 14, so the explanation starts
        // under the title's text.
        explanation_->setContentsMargins(36, 0, 0, 0);
        textsLayout->addWidget(explanation_);
        layout_->addWidget(texts, 1);
        layout_->addSpacing(12);
        showFix(check);
    }

    // The title is left alone: rows are looked up by title, so a check with another title gets
    // another row.
    void set(const SystemSetupCheck& check) {
        symbol_->symbol.set(symbolName(check), color(check));
        // A change of colour alone starts no animation and so brings no frame; this repaints it.
        symbol_->update();
        explanation_->setText(QString::fromStdString(check.explanation));
        showFix(check);
    }

    const SymbolReplacement& symbol() const { return symbol_->symbol; }

private:
    QColor color(const SystemSetupCheck& check) const {
        return check.isSatisfied ? page_.style_.success() : page_.style_.inkMuted();
    }

    void showFix(const SystemSetupCheck& check) {
        // Deleted later: the click that caused the change may run in it.
        if (fix_) {
            fix_->hide();
            fix_->deleteLater();
            fix_ = nullptr;
        }
        const auto title = SetupStep::fixTitle(check);
        if (!title) return;
        // A button reads a single & as the mark of a shortcut key, so "A & B" is passed as "A &&
        // B" to show one.
        fix_ = new QPushButton(QString::fromStdString(*title).replace('&', "&&"));
        page_.style_.styleButton(*fix_, GuidedStartButton::Style::bordered, page_.style_.ink());
        SetupStep* model = page_.model_.get();
        // The check is captured as a copy, so the click does not depend on the model's list, which
        // may have been replaced since. Each call of set makes a new button, which keeps the copy
        // current.
        QObject::connect(fix_, &QPushButton::clicked, [model, check] { model->fix(check); });
        layout_->addWidget(fix_, 0, Qt::AlignVCenter);
    }

    SetupStepView& page_;
    QHBoxLayout* layout_ = nullptr;
    SymbolView* symbol_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* fix_ = nullptr;
};

SetupStepView::SetupStepView(SystemSetupMonitor& monitor, SetupActions& actions, platform::RunLoop& runLoop,
                             GuidedStartStyle style, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<SetupStep>(monitor, actions)), runLoop_(runLoop), style_(style) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(StepHeader{std::nullopt, "Set up your Mac", "Ovra works best with these macOS settings."}.make(style));

    auto* progressRow = new QWidget();
    auto* progressLayout = new QHBoxLayout(progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(12);
    progress_ = new ProgressBar(runLoop, style);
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

    // The handler and the first rows are in place before appear(), so a change reported from there
    // finds a complete page.
    model_->onChange = [this] { showChecks(); };
    showChecks();
    model_->appear();
}

// Cleared first, so that nothing the model does while it is destroyed calls into a page already
// being taken down.
SetupStepView::~SetupStepView() { model_->onChange = nullptr; }

const SymbolReplacement* SetupStepView::checkSymbol(const std::string& title) const {
    const auto found = checkRows_.find(title);
    return found == checkRows_.end() ? nullptr : &found->second->symbol();
}

// The cast holds because the constructor stores only a ProgressBar in progress_; the member has
// the base type as that class is local to this source file.
double SetupStepView::shownProgress() const { return static_cast<ProgressBar*>(progress_)->shownValue(); }

// Taking the items out of the layout deletes only the items. The row widgets stay children of
// rows_, so those that remain can be added again in the new order, with their symbols' animations
// still running.
void SetupStepView::showChecks() {
    const SetupStep& model = *model_;
    static_cast<ProgressBar*>(progress_)->set(model.progress(), model.isAllSet() ? style_.success() : style_.inkMuted());
    progressText_->setText(QString::fromStdString(model.progressText()));

    // The rows are laid out again in the checks' order; a row whose check is gone, and every
    // separator, goes (later: the click that caused the change may run in it).
    QLayout* layout = rows_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) delete item;
    std::set<std::string> titles;
    for (const auto& check : model.checks()) titles.insert(check.title);
    for (auto row = checkRows_.begin(); row != checkRows_.end();) {
        if (titles.count(row->first)) {
            ++row;
            continue;
        }
        row->second->hide();
        row->second->deleteLater();
        // erase returns the next row; advancing the erased iterator would be invalid.
        row = checkRows_.erase(row);
    }
    for (QWidget* line : separators_) {
        line->hide();
        line->deleteLater();
    }
    separators_.clear();

    std::set<std::string> placed;
    for (const SystemSetupCheck& check : model.checks()) {
        // Two checks of one title would share a row: the first one shows.
        if (!placed.insert(check.title).second) continue;
        // A new title inserts a null pointer here, which marks the row as still to be made; the
        // reference then stores it in the map.
        CheckRow*& row = checkRows_[check.title];
        if (row) {
            row->set(check);
        } else {
            row = new CheckRow(*this, check);
        }
        // placed already counts this row, so a separator comes before each row but the first.
        // Titles A, A, B give the rows A and B with one separator between them.
        if (placed.size() > 1) {
            QWidget* line = separator(style_, 36);
            separators_.push_back(line);
            layout->addWidget(line);
        }
        layout->addWidget(row);
    }
}

}  // namespace ovra
