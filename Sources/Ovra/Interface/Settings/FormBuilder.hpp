#pragma once

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Ovra/ViewModels/Settings/FormControls.hpp"
#include "Ovra/Interface/Settings/FormStyle.hpp"

namespace ovra {

// Builds a settings form in the grouped style into a pane widget: sections with an optional
// header and footer, holding rows of controls bound to the pane's view model. `refresh` makes
// every control show its model's value again.
class FormBuilder {
public:
    enum class TextRole { normal, secondary, footnote, failure, header };

    explicit FormBuilder(QWidget* pane);

    const FormStyle& style() const { return style_; }

    // A new section at the end of the form; its rows are added through the returned widget.
    QWidget* section(const std::optional<std::string>& header = std::nullopt,
                     const std::optional<std::string>& footer = std::nullopt);
    // A row with a label on the leading side and `content` on the trailing side.
    QWidget* labelledRow(QWidget* section, const std::string& label, QWidget* content);
    // A row that `content` fills.
    void row(QWidget* section, QWidget* content);
    // A row with `content` at its leading edge and empty space after it.
    void leadingRow(QWidget* section, QWidget* content);

    void toggle(QWidget* section, const ToggleControl& toggle);
    void picker(QWidget* section, const PickerControl& picker);
    void slider(QWidget* section, const SliderControl& slider);

    // Text shown as it stands, never as rich text.
    QLabel* text(const std::string& text, TextRole role = TextRole::normal) const;

    // Adds a function that `refresh` runs.
    void onRefresh(std::function<void()> update) { updates_.push_back(std::move(update)); }
    void refresh();
    // Closes the form: what follows the last section is empty space.
    void finish();

    // Replaces "&" by "&&" for widgets that take "&" as a keyboard mnemonic.
    static QString withoutMnemonics(const std::string& text);

private:
    QWidget* pane_;
    FormStyle style_;
    QVBoxLayout* layout_;
    std::vector<std::function<void()>> updates_;
};

// The font at `factor` times its size, whether its size is given in points or pixels.
QFont scaledFont(const QFont& base, double factor);

// Deletes a pane's child widgets now, while the view model their handlers use still lives.
void deleteChildWidgets(QWidget* widget);

}  // namespace ovra
