/*
 * Lays out the settings window, with a sidebar of panes on the left and a header above the current
 * pane on the right. view_ holds the selection and its history: the sidebar and the Back and
 * Forward buttons change it, and its onPaneChange callback leads to showPane. showPane brings the
 * sidebar, buttons and titles in line and replaces the pane widget. One pane widget exists at a
 * time, each with a view model of its own. Closing the window deletes it, and showing the window
 * again builds it anew from the selection.
 */
#include "Ovra/Interface/Settings/SettingsWindow.hpp"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QVBoxLayout>

#include "Ovra/Interface/Settings/AppearancePaneWidget.hpp"
#include "Ovra/Interface/Settings/DisplaysPaneWidget.hpp"
#include "Ovra/Interface/Settings/FormBuilder.hpp"
#include "Ovra/Interface/Settings/GeneralPaneWidget.hpp"
#include "Ovra/Interface/Settings/LayoutPaneWidget.hpp"
#include "Ovra/Interface/Settings/MacSetupPaneWidget.hpp"
#include "Ovra/Interface/Settings/ModelContextServerPaneWidget.hpp"
#include "Ovra/Interface/Settings/RulesPaneWidget.hpp"
#include "Ovra/Interface/Settings/ShortcutsPaneWidget.hpp"
#include "Ovra/Interface/Settings/SymbolImage.hpp"

namespace ovra {

SettingsWindow::SettingsWindow(SettingsEnvironment environment, std::vector<SettingsView::Pane> history,
                               FormStyle::Appearance appearance, QWidget* parent)
    : QWidget(parent), environment_(environment), view_(std::move(history)), style_(FormStyle::make(appearance)) {
    // create returns null when the style is not available, and the window then keeps its default
    // style. setStyle does not take ownership, so the window is made the style's parent to have it
    // deleted.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        fusion->setParent(this);
        setStyle(fusion);
    }
    setPalette(style_.palette());
    setAutoFillBackground(true);
    setFixedSize(width, height);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebar_ = new QListWidget();
    sidebar_->setFixedWidth(sidebarWidth);
    sidebar_->setIconSize(QSize(22, 22));
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setSpacing(2);
    QPalette sidebarPalette = style_.palette();
    sidebarPalette.setColor(QPalette::Base, style_.sidebarBackground);
    sidebar_->setPalette(sidebarPalette);
    // The placeholders go by number, not by place in the text: %1 is the text colour, %2 the
    // accent and %3 the sidebar background, although %3 comes first.
    sidebar_->setStyleSheet(
        QString("QListWidget { background: %3; padding-top: 12px; padding-left: 8px; padding-right: 8px; }"
                "QListWidget::item { padding: 4px; border-radius: 6px; color: %1; }"
                "QListWidget::item:selected { background: %2; color: white; }")
            .arg(style_.text.name(), style_.accent.name(), style_.sidebarBackground.name()));
    // Rows are added in the order of allPanes, and selectSidebarRow uses the row number as an
    // index into it. Sorting or filtering the list would break that.
    for (auto pane : SettingsView::allPanes) {
        auto* item = new QListWidgetItem(QIcon(SymbolImage::paneTile(pane)), QString::fromStdString(SettingsView::title(pane)));
        // The raw value travels with the item, so the selection handler does not depend on the
        // title or the row number.
        item->setData(Qt::UserRole, QString::fromStdString(SettingsView::rawValue(pane)));
        sidebar_->addItem(item);
    }
    // Handles a change of the current row by mouse or keyboard. Changes made by selectSidebarRow
    // do not arrive here, because it blocks the list's signals.
    QObject::connect(sidebar_, &QListWidget::currentItemChanged, [this](QListWidgetItem* item, QListWidgetItem*) {
        const auto pane = item ? SettingsView::paneFromRawValue(item->data(Qt::UserRole).toString().toStdString())
                               : std::nullopt;
        if (!pane) {
            // The list lost its selection: the pane shown stays shown and selected.
            selectSidebarRow();
            return;
        }
        view_.select(pane);
    });
    layout->addWidget(sidebar_);

    auto* detailColumn = new QWidget();
    auto* detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);

    auto* header = new QWidget();
    header->setFixedHeight(52);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(14, 8, 14, 8);
    headerLayout->setSpacing(2);
    // Captures locals by reference, which is fine because it is called just below and not kept.
    const auto navigationButton = [&](const char* text, const char* symbol) {
        auto* button = new QToolButton();
        button->setText(text);
        button->setToolTip(text);
        button->setAccessibleName(text);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        QIcon icon;
        icon.addPixmap(SymbolImage::make(symbol, 16, style_.text), QIcon::Normal);
        // A factor below 100 makes lighter() darken. In the dark appearance the grey's brightness
        // falls from 157 to about 95, and in the light one it rises from 115 to about 150, so a
        // disabled symbol fades towards the background in both.
        icon.addPixmap(SymbolImage::make(symbol, 16, style_.secondaryText.lighter(style_.isDark() ? 60 : 130)),
                       QIcon::Disabled);
        button->setIcon(icon);
        headerLayout->addWidget(button);
        return button;
    };
    back_ = navigationButton("Back", "chevron.left");
    forward_ = navigationButton("Forward", "chevron.right");
    QObject::connect(back_, &QToolButton::clicked, [this] { view_.goBack(); });
    QObject::connect(forward_, &QToolButton::clicked, [this] { view_.goForward(); });
    title_ = new QLabel();
    // Shows the title as written, where the default format would interpret text that looks like
    // markup.
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = scaledFont(title_->font(), 1.45);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setContentsMargins(6, 0, 0, 0);
    headerLayout->addWidget(title_);
    headerLayout->addStretch(1);
    detailLayout->addWidget(header);

    auto* line = new QWidget();
    line->setFixedHeight(1);
    // A plain widget does not paint its background unless told to; with this it becomes a line in
    // the Window colour set below.
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, style_.separator);
    line->setPalette(linePalette);
    detailLayout->addWidget(line);

    detail_ = new QScrollArea();
    detail_->setFrameShape(QFrame::NoFrame);
    // The pane is resized to the width of the view, so with the horizontal bar switched off its
    // contents wrap or shrink to fit instead of scrolling sideways.
    detail_->setWidgetResizable(true);
    detail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailLayout->addWidget(detail_, 1);
    layout->addWidget(detailColumn, 1);

    view_.onPaneChange = [this] { showPane(); };
    // Called by hand for the first pane, since nothing has changed the selection yet. It needs the
    // sidebar, both buttons, the title and the scroll area, so it comes last.
    showPane();
}

// The callback goes first so that nothing can ask for a new pane while the window is being taken
// down.
SettingsWindow::~SettingsWindow() {
    view_.onPaneChange = nullptr;
    // The pane first: a recording shortcut row clears the recording flag as it goes.
    delete detail_->takeWidget();
    paneWidget_ = nullptr;
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // takeWidget hands the pane back to the caller, who has to delete it. It returns null when
    // there is none, which delete accepts, so a second close does no harm.
    delete detail_->takeWidget();
    // The null pointer is what tells showEvent to build a pane again.
    paneWidget_ = nullptr;
    QWidget::closeEvent(event);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    // Shown again after closing: the pane went with the close and is built afresh.
    if (!paneWidget_) showPane();
    QWidget::showEvent(event);
}

// Safe to call repeatedly for the same selection, though each call discards the pane's widgets and
// builds new ones.
void SettingsWindow::showPane() {
    const SettingsView::Pane pane = view_.selection();
    selectSidebarRow();
    back_->setEnabled(view_.canGoBack());
    forward_->setEnabled(view_.canGoForward());
    const QString title = QString::fromStdString(SettingsView::title(pane));
    title_->setText(title);
    setWindowTitle(title);

    // The old pane and its view state go; the new one starts afresh, built inside the window
    // so that it draws in the window's appearance from the start.
    delete detail_->takeWidget();
    // makePane returns a widget in every case, so from here until the next close paneWidget_ is
    // not null. setWidget then makes the scroll area its owner.
    paneWidget_ = makePane(pane);
    detail_->setWidget(paneWidget_);
}

void SettingsWindow::selectSidebarRow() {
    // Without this, setCurrentRow would send currentItemChanged and select the pane in view_ a
    // second time.
    const QSignalBlocker blocker(sidebar_);
    for (int row = 0; row < sidebar_->count(); ++row) {
        if (SettingsView::allPanes[static_cast<std::size_t>(row)] == view_.selection()) sidebar_->setCurrentRow(row);
    }
}

// Builds the widget for a pane around a new view model, which the widget owns. Panes whose
// services are absent from the environment leave the switch and get an empty widget instead.
QWidget* SettingsWindow::makePane(SettingsView::Pane pane) {
    SettingsEnvironment& environment = environment_;
    switch (pane) {
    case SettingsView::Pane::general:
        return new GeneralPaneWidget(std::make_unique<GeneralPane>(environment.store, environment.updater,
                                                                   environment.loginItem, environment.commandLineTool,
                                                                   environment.version),
                                     this);
    case SettingsView::Pane::layout:
        return new LayoutPaneWidget(std::make_unique<LayoutPane>(environment.store, environment.store.applicationWidths()), this);
    case SettingsView::Pane::appearance:
        return new AppearancePaneWidget(std::make_unique<AppearancePane>(environment.store), this);
    case SettingsView::Pane::shortcuts:
        return new ShortcutsPaneWidget(std::make_unique<ShortcutsPane>(environment.store, environment.recordingHost), this);
    case SettingsView::Pane::displays:
        return new DisplaysPaneWidget(std::make_unique<DisplaysPane>(environment.store, environment.displayList), this);
    case SettingsView::Pane::rules:
        return new RulesPaneWidget(std::make_unique<RulesPane>(environment.store, environment.workspace), this);
    case SettingsView::Pane::modelContextServer:
        // The server is optional and is dereferenced below, so a null pointer has to leave the
        // switch here.
        if (!environment.modelContextServer) break;
        return new ModelContextServerPaneWidget(std::make_unique<ModelContextServerPane>(
            environment.store, *environment.modelContextServer, environment.commandLineTool));
    case SettingsView::Pane::setup:
        // Both the monitor and the actions are needed; with one of them missing the pane is left
        // empty.
        if (!environment.setupMonitor || !environment.setupActions) break;
        return new MacSetupPaneWidget(std::make_unique<MacSetupPane>(*environment.setupMonitor, *environment.setupActions));
    }
    // Gives the scroll area something to show, so callers need not handle a null pane.
    auto* empty = new QWidget(this);
    empty->setObjectName("emptyPane");
    return empty;
}

}  // namespace ovra
