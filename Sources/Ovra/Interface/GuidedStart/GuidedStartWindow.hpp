#pragma once

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "Ovra/Interface/GuidedStart/GuidedStartStyle.hpp"
#include "Ovra/ViewModels/GuidedStart/GuidedStartView.hpp"
#include "Ovra/Interface/GuidedStart/StepCapsulesView.hpp"

namespace ovra {

class GuidedStartPageArea;

// The guided start window's content: the page of the shown step above the navigation bar with
// Back, one capsule per step and the primary button. The Return key triggers the primary
// button when it is the default action.
class GuidedStartWindow : public QWidget {
public:
    static constexpr int width = 760;
    static constexpr int height = 660;

    GuidedStartWindow(GuidedStartEnvironment environment, std::function<void()> finish,
                      std::function<void()> showShortcuts, Appearance appearance = Appearance::light(),
                      QWidget* parent = nullptr);
    ~GuidedStartWindow() override;

    GuidedStartView& view() { return *view_; }
    // The page of the shown step; while the step changes, the one coming in.
    QWidget* page() const;
    GuidedStartPageArea& pageArea() const { return *pageArea_; }
    QPushButton* backButton() const { return back_; }
    QPushButton* primaryButton() const { return primary_; }
    StepCapsulesView* capsules() const { return capsules_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage();
    void showNavigation();
    QWidget* makePage();

    GuidedStartStyle style_;
    std::unique_ptr<GuidedStartView> view_;
    GuidedStartPageArea* pageArea_ = nullptr;
    int shownIndex_ = -1;
    QPushButton* back_ = nullptr;
    QPushButton* primary_ = nullptr;
    StepCapsulesView* capsules_ = nullptr;
};

}  // namespace ovra
