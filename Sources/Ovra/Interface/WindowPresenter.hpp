#pragma once

#include <QObject>
#include <QWidget>

#include <memory>
#include <vector>

#include "Ovra/ViewModels/GuidedStart/GuidedStartEnvironment.hpp"
#include "Ovra/Interface/GuidedStart/GuidedStartWindow.hpp"
#include "Ovra/ViewModels/Settings/SettingsEnvironment.hpp"
#include "Ovra/ViewModels/Settings/SettingsView.hpp"
#include "Ovra/Interface/Settings/SettingsWindow.hpp"
#include "Platform/LifetimeToken.hpp"

namespace ovra {

// Creates, shows and forgets the application's two ordinary windows: the settings window and
// the guided start. A closed settings window is kept and shown again as it was; a closed guided
// start is forgotten, so the next one starts from its first step, and its practice lesson ends.
// Main thread only.
class WindowPresenter {
public:
    // Both environments must outlive the presenter.
    WindowPresenter(SettingsEnvironment settings, GuidedStartEnvironment guidedStart);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Shows the settings window, creating it on the General pane if there is none.
    void showSettings();
    // Shows a new settings window on the pane, replacing any existing one.
    void showSettings(SettingsView::Pane pane);
    // Shows the guided start, creating it if there is none.
    void showGuidedStart();

    SettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
    GuidedStartWindow* guidedStartWindow() const { return guidedStartWindow_.get(); }
    // Whether the guided start's will-close observer is installed.
    bool isObservingGuidedStart() const { return guidedStartObservation_ != nullptr; }

private:
    void createSettingsWindow(SettingsView::Pane pane);
    void guidedStartWindowWillClose();
    // A window that has closed may still be on the stack (its own button closed it), so it is
    // deleted on the next turn of the run loop, or with the presenter.
    void retire(std::unique_ptr<QObject> object);

    SettingsEnvironment settingsEnvironment_;
    GuidedStartEnvironment guidedStartEnvironment_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<GuidedStartWindow> guidedStartWindow_;
    std::unique_ptr<QObject> guidedStartObservation_;
    std::vector<std::unique_ptr<QObject>> retired_;
    platform::LifetimeToken<WindowPresenter> lifetime_{*this};
};

}  // namespace ovra
