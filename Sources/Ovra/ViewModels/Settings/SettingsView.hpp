#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// The settings window's navigation: the sidebar's panes and a history of the panes visited in
// this window, with Back and Forward. The pane shown, the sidebar's selection and the header's
// title are always the history entry at the current position.
class SettingsView {
public:
    enum class Pane { general, layout, appearance, shortcuts, displays, rules, modelContextServer, setup };
    // The sidebar's order.
    static constexpr std::array<Pane, 8> allPanes = {Pane::general,  Pane::layout, Pane::appearance,
                                                     Pane::shortcuts, Pane::displays, Pane::rules,
                                                     Pane::modelContextServer, Pane::setup};

    enum class Tint { grey, blue, indigo, orange, purple, green };

    static std::string rawValue(Pane pane);
    static std::optional<Pane> paneFromRawValue(std::string_view text);
    // Shown as it stands in the sidebar, the window title and the header.
    static std::string title(Pane pane);
    // The name of the pane's sidebar symbol.
    static std::string symbolName(Pane pane);
    static Tint tint(Pane pane);
    // sRGB, 0xRRGGBB.
    static std::uint32_t tintColor(Tint tint);

    // `history` must hold at least one pane; an empty one starts at General.
    explicit SettingsView(std::vector<Pane> history);

    const std::vector<Pane>& history() const { return history_; }
    std::size_t position() const { return position_; }

    Pane selection() const { return history_[position_]; }
    // The sidebar's choice: none (the list lost its selection) and the pane already shown
    // change nothing; any other pane drops the entries after the current one and is appended.
    void select(std::optional<Pane> pane);

    bool canGoBack() const { return position_ > 0; }
    bool canGoForward() const { return position_ + 1 < history_.size(); }
    void goBack();
    void goForward();

    // Runs whenever the pane shown changes, so that the old pane is dropped and the new one
    // built afresh.
    std::function<void()> onPaneChange;

private:
    void moveTo(std::size_t position);

    std::vector<Pane> history_;
    std::size_t position_ = 0;
};

}  // namespace ovra
