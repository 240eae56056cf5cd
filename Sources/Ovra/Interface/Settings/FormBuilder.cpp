/*
 * Assembles settings forms from sections and rows, and ties each control to a view model in two
 * directions. User input calls the model's setter, while an update function stored in `updates_`
 * brings the model's value back whenever `refresh` runs. Updates block the control's signals, so
 * showing a value does not count as input. Sections must be created first, since rows are added to
 * the widget that `section` returns. The helpers at the end scale fonts and tear down a pane's
 * children.
 */
#include "Ovra/Interface/Settings/FormBuilder.hpp"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "Ovra/Interface/Settings/SwitchButton.hpp"

namespace ovra {
namespace {

// The rounded box of one section; rows inside it are divided by hairlines.
class FormGroup : public QWidget {
public:
    FormGroup(const FormStyle& style, QWidget* parent) : QWidget(parent), style_(style) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 2, 12, 2);
        layout->setSpacing(0);
    }

    void addRow(QWidget* row) {
        row->setParent(this);
        row->setMinimumHeight(34);
        layout()->addWidget(row);
    }

protected:
    // Hairlines between the rows that are shown.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(style_.separator, 1));
        painter.setBrush(style_.groupBackground);
        // Inset by half a pixel so that the one-pixel outline falls on whole pixels and is not cut
        // off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setRenderHint(QPainter::Antialiasing, false);
        bool first = true;
        for (int index = 0; index < layout()->count(); ++index) {
            QWidget* row = layout()->itemAt(index)->widget();
            // Hidden rows are skipped without clearing `first`, so no line appears above the first
            // visible row. Of three rows with the middle one hidden, only the third gets a line.
            if (!row || row->isHidden()) continue;
            if (!first) painter.drawLine(row->x(), row->y(), row->x() + row->width(), row->y());
            first = false;
        }
    }

private:
    FormStyle style_;
};

}  // namespace

FormBuilder::FormBuilder(QWidget* pane) : pane_(pane), style_(FormStyle::of(pane->palette())) {
    layout_ = new QVBoxLayout(pane);
    layout_->setContentsMargins(20, 16, 20, 20);
    layout_->setSpacing(6);
}

QWidget* FormBuilder::section(const std::optional<std::string>& header, const std::optional<std::string>& footer) {
    // The gap goes between sections only; the first one has just the layout's margin above it.
    if (layout_->count() > 0) layout_->addSpacing(14);
    if (header) {
        QLabel* title = text(*header, TextRole::header);
        title->setContentsMargins(4, 0, 0, 0);
        layout_->addWidget(title);
    }
    auto* group = new FormGroup(style_, pane_);
    layout_->addWidget(group);
    if (footer) {
        QLabel* note = text(*footer, TextRole::footnote);
        note->setContentsMargins(4, 0, 4, 0);
        layout_->addWidget(note);
    }
    return group;
}

QWidget* FormBuilder::labelledRow(QWidget* section, const std::string& label, QWidget* content) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);
    QLabel* title = text(label);
    layout->addWidget(title, 1);
    if (content) layout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    row->setObjectName(QString::fromStdString(label));
    // The cast is unchecked: `section` must be a widget returned by `section()`. The same holds
    // for `row`, and for whatever passes through it.
    static_cast<FormGroup*>(section)->addRow(row);
    return row;
}

void FormBuilder::row(QWidget* section, QWidget* content) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->addWidget(content);
    static_cast<FormGroup*>(section)->addRow(row);
}

void FormBuilder::leadingRow(QWidget* section, QWidget* content) {
    auto* holder = new QWidget();
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->addStretch(1);
    row(section, holder);
}

void FormBuilder::toggle(QWidget* section, const ToggleControl& toggle) {
    auto* control = new SwitchButton();
    control->setAccessibleName(QString::fromStdString(toggle.title));
    control->setChecked(toggle.isOn());
    // `clicked` is emitted for the user's action but not by `setChecked`, so a refresh does not
    // write to the model. The control's functions are captured by value and outlive the caller's
    // argument.
    QObject::connect(control, &QAbstractButton::clicked, [toggle](bool on) { toggle.setOn(on); });
    onRefresh([control, toggle] {
        const QSignalBlocker blocker(control);
        control->setChecked(toggle.isOn());
        control->update();
    });
    labelledRow(section, toggle.title, control);
}

void FormBuilder::picker(QWidget* section, const PickerControl& picker) {
    auto* control = new QComboBox();
    control->setAccessibleName(QString::fromStdString(picker.title));
    for (const auto& option : picker.options) control->addItem(QString::fromStdString(option));
    const auto show = [control, picker] {
        const QSignalBlocker blocker(control);
        const auto selected = picker.selectedIndex();
        // An index of -1 leaves the box without a selection when the model has none among the
        // options.
        control->setCurrentIndex(selected ? static_cast<int>(*selected) : -1);
    };
    show();
    // `activated` fires only when the user chooses an option, not when `show` sets the index.
    QObject::connect(control, QOverload<int>::of(&QComboBox::activated), [picker](int index) {
        if (index >= 0) picker.select(static_cast<std::size_t>(index));
    });
    onRefresh(show);
    labelledRow(section, picker.title, control);
}

void FormBuilder::slider(QWidget* section, const SliderControl& slider) {
    // Continuous sliders move in thousandths of their range.
    const double unit = slider.step > 0 ? slider.step : (slider.maximum - slider.minimum) / 1000;
    // The slider works in whole positions: a range of 1 to 9 with step 2 gives positions 0 to 4,
    // and a continuous range of 0 to 1 has a unit of 0.001 and positions 0 to 1000. A continuous
    // slider needs its maximum above its minimum, because `unit` is a divisor.
    const int steps = static_cast<int>(std::lround((slider.maximum - slider.minimum) / unit));
    auto* content = new QWidget();
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* control = new QSlider(Qt::Horizontal);
    control->setAccessibleName(QString::fromStdString(slider.title));
    control->setRange(0, steps);
    control->setFixedWidth(200);
    QLabel* readout = text(slider.readout());
    // Digits of one width, so the readout does not jitter while the slider moves.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in points reports a pixel size of -1, so the size is copied in whichever unit
    // the label's font uses.
    if (readout->font().pixelSize() > 0) {
        digits.setPixelSize(readout->font().pixelSize());
    } else {
        digits.setPointSizeF(readout->font().pointSizeF());
    }
    readout->setFont(digits);
    readout->setFixedWidth(52);
    readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(control);
    layout->addWidget(readout);
    const auto show = [control, readout, slider, unit] {
        // Needed here because `valueChanged` also fires for `setValue`; without the blocker,
        // showing a value would write its rounded position back to the model.
        const QSignalBlocker blocker(control);
        const double value = sliderValue(slider, slider.value());
        // The inverse of the handler below: with minimum 1 and unit 0.5, the value 3 becomes
        // position 4, and position 4 gives 1 + 4 * 0.5 = 3.
        control->setValue(static_cast<int>(std::lround((value - slider.minimum) / unit)));
        readout->setText(QString::fromStdString(slider.readout()));
    };
    show();
    // Only the model is written here. The readout follows at the next `refresh`, so the pane has
    // to run one when its model changes.
    QObject::connect(control, &QSlider::valueChanged, [slider, unit](int position) {
        slider.setValue(slider.minimum + position * unit);
    });
    onRefresh(show);
    labelledRow(section, slider.title, content);
}

QLabel* FormBuilder::text(const std::string& value, TextRole role) const {
    auto* label = new QLabel(QString::fromStdString(value));
    label->setTextFormat(Qt::PlainText);
    // Only the roles set here are fixed; the rest follow the window's appearance.
    QPalette palette;
    switch (role) {
    case TextRole::normal: break;
    case TextRole::secondary: palette.setColor(QPalette::WindowText, style_.secondaryText); break;
    case TextRole::footnote:
        palette.setColor(QPalette::WindowText, style_.secondaryText);
        label->setFont(scaledFont(label->font(), 0.88));
        label->setWordWrap(true);
        break;
    case TextRole::failure:
        palette.setColor(QPalette::WindowText, style_.failure);
        label->setWordWrap(true);
        break;
    case TextRole::header: {
        palette.setColor(QPalette::WindowText, style_.secondaryText);
        QFont font = scaledFont(label->font(), 0.92);
        font.setBold(true);
        label->setFont(font);
        break;
    }
    }
    label->setPalette(palette);
    return label;
}

// Runs the updates in the order they were added. They hold plain pointers to their controls, so
// this must not be called once those widgets are deleted.
void FormBuilder::refresh() {
    for (const auto& update : updates_) update();
}

void FormBuilder::finish() { layout_->addStretch(1); }

QString FormBuilder::withoutMnemonics(const std::string& text) {
    return QString::fromStdString(text).replace('&', "&&");
}

QFont scaledFont(const QFont& base, double factor) {
    QFont font = base;
    // Qt reports -1 for the unit a font does not use. Pixel sizes are whole numbers of at least 1:
    // 13 pixels at 0.88 make 11.44, rounded to 11. Point sizes keep their fraction.
    if (base.pixelSize() > 0) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(base.pixelSize() * factor))));
    } else if (base.pointSizeF() > 0) {
        font.setPointSizeF(base.pointSizeF() * factor);
    }
    return font;
}

void deleteChildWidgets(QWidget* widget) {
    // Only direct children are listed, because each deletes its own descendants; a recursive list
    // would still hold pointers to widgets already gone.
    for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

}  // namespace ovra
