#pragma once

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <vector>

#include "Ovra/Interface/Settings/FormStyle.hpp"
#include "Ovra/ViewModels/Settings/SettingsEnvironment.hpp"
#include "Ovra/ViewModels/Settings/SettingsView.hpp"

namespace ovra {

// The settings window: the sidebar of panes, the header with Back, Forward and the pane's
// title, and the pane chosen. Every pane writes its settings at once; there is no Apply.
class SettingsWindow : public QWidget {
public:
    static constexpr int width = 800;
    static constexpr int height = 580;
    static constexpr int sidebarWidth = 200;

    SettingsWindow(SettingsEnvironment environment, std::vector<SettingsView::Pane> history,
                   FormStyle::Appearance appearance = FormStyle::Appearance::light, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsView& view() { return view_; }
    // The pane's widget now shown; panes that come later show an empty one.
    QWidget* paneWidget() const { return paneWidget_; }
    QListWidget* sidebar() const { return sidebar_; }
    QToolButton* backButton() const { return back_; }
    QToolButton* forwardButton() const { return forward_; }
    QLabel* headerTitle() const { return title_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showPane();
    void selectSidebarRow();
    QWidget* makePane(SettingsView::Pane pane);

    SettingsEnvironment environment_;
    SettingsView view_;
    FormStyle style_;
    QListWidget* sidebar_ = nullptr;
    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    QLabel* title_ = nullptr;
    QScrollArea* detail_ = nullptr;
    QWidget* paneWidget_ = nullptr;
};

}  // namespace ovra
