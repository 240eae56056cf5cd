#include <gtest/gtest.h>

#include "Ovra/Overview/OverviewView.hpp"
#include "Platform/ManualRunLoop.hpp"
#include "Support/GuiApplication.hpp"

namespace ovra {
namespace {

using Key = OverviewView::SpecialKey;

// Rows 200 points apart; columns 100 wide with a 10-point gap; a column of two windows has
// them 40 points apart.
class OverviewViewTests : public ::testing::Test {
protected:
    void SetUp() override { test::ensureGuiApplication(); }

    static StripKey row(int workspace) { return {"display", 1, workspace}; }

    // One tile per window; `windowsPerColumn[c]` windows in column c of the row.
    void addRow(int workspace, std::vector<int> windowsPerColumn, std::optional<std::uint32_t> focused = {}) {
        for (std::size_t column = 0; column < windowsPerColumn.size(); ++column) {
            for (int index = 0; index < windowsPerColumn[column]; ++index) {
                OverviewTile tile;
                tile.window = WindowIdentifier(nextWindow++);
                tile.key = row(workspace);
                tile.columnIndex = static_cast<int>(column);
                tile.isFocused = focused && *focused == tile.window.rawValue;
                const double height = 80.0 / windowsPerColumn[column];
                const Rect end(10 + 110.0 * static_cast<double>(column), 10 + 200.0 * workspace + height * index, 100,
                               height - 2);
                layouts.push_back({tile, end, end});
            }
        }
    }

    void present() { view.present(layouts, 10); }
    OverviewTileView* card(std::uint32_t window) const { return view.tileView(WindowIdentifier(window)); }
    std::uint32_t selected() const { return view.selectedTile() ? view.selectedTile()->tile().window.rawValue : 0; }
    void key(Key special) { view.keyDown({special, ""}); }
    void key(const std::string& characters) { view.keyDown({std::nullopt, characters}); }
    Point centre(std::uint32_t window) const {
        const Rect frame = card(window)->frame();
        return {frame.midX(), frame.midY()};
    }

    platform::ManualRunLoop loop;
    OverviewView view{loop, {}};
    std::vector<OverviewView::TileLayout> layouts;
    std::uint32_t nextWindow = 1;
    std::vector<WindowIdentifier> chosen;
    int dismissals = 0;
    std::vector<std::pair<WindowIdentifier, int>> moves;

    void listen() {
        view.onSelection = [this](WindowIdentifier window) { chosen.push_back(window); };
        view.onDismissal = [this] { ++dismissals; };
        view.onColumnMove = [this](WindowIdentifier window, int position) { moves.emplace_back(window, position); };
    }
};

TEST_F(OverviewViewTests, PresentingBuildsOrdersAndSelectsTheFocusedWindow) {
    addRow(0, {1, 2});
    addRow(1, {1}, 4);
    present();
    EXPECT_EQ(view.rowOrder(), (std::vector<StripKey>{row(0), row(1)}));
    EXPECT_EQ(view.columnOrders().at(row(0)), (std::vector<int>{0, 1}));
    EXPECT_EQ(selected(), 4u);
    EXPECT_EQ(card(4)->border(), 3);
    EXPECT_EQ(card(4)->borderColor(), QColor(Qt::white));
    EXPECT_EQ(card(1)->border(), 0);

    // Without a focused window the first tile is selected; a focused one keeps its accent border.
    layouts[0].tile.isFocused = true;
    layouts[3].tile.isFocused = false;
    std::swap(layouts[0], layouts[1]);
    present();
    EXPECT_EQ(selected(), 1u);
    layouts[1].tile.isFocused = false;
    present();
    EXPECT_EQ(selected(), 2u);
}

TEST_F(OverviewViewTests, EmptyPresentationClearsTheSelectionAndOnlyEscapeActs) {
    listen();
    addRow(0, {1, 1});
    present();
    layouts.clear();
    present();
    EXPECT_EQ(view.selectedTile(), nullptr);
    key(Key::rightArrow);
    key(Key::carriageReturn);
    key(" ");
    EXPECT_TRUE(chosen.empty());
    key("\x1B");
    EXPECT_EQ(dismissals, 1);
}

TEST_F(OverviewViewTests, KeysMoveTheSelectionWithoutWrapping) {
    listen();
    addRow(0, {1, 2, 1});  // windows 1 | 2, 3 | 4
    addRow(1, {1});        // window 5, under column 0
    present();
    struct Step {
        OverviewView::KeyEvent key;
        std::uint32_t expected;
    };
    const Step steps[] = {
        {{Key::leftArrow, ""}, 1},   // the first column: nothing to the left
        {{Key::rightArrow, ""}, 2},  // nearest vertical centre in the next column: the upper window
        {{std::nullopt, "j"}, 3},
        {{std::nullopt, "L"}, 3},    // Shift makes a capital: ignored
        {{std::nullopt, "l"}, 4},
        {{Key::rightArrow, ""}, 4},  // the last column
        {{Key::downArrow, ""}, 5},   // the row below, nearest horizontal centre
        {{Key::upArrow, ""}, 1},     // back up: the nearest column, its bottom window
        {{std::nullopt, "l"}, 2},    // equally near windows: the upper one
        {{std::nullopt, "j"}, 3},
        {{std::nullopt, "k"}, 2},
        {{Key::upArrow, ""}, 2},     // no row above
    };
    for (const auto& step : steps) {
        view.keyDown(step.key);
        EXPECT_EQ(selected(), step.expected) << step.key.charactersIgnoringModifiers;
    }
    for (auto choose : {OverviewView::KeyEvent{Key::carriageReturn, ""}, OverviewView::KeyEvent{Key::enter, ""},
                        OverviewView::KeyEvent{std::nullopt, " "}}) {
        view.keyDown(choose);
    }
    EXPECT_EQ(chosen, std::vector<WindowIdentifier>(3, WindowIdentifier(2)));
    key("x");
    EXPECT_EQ(dismissals, 0);
}

TEST_F(OverviewViewTests, ThumbnailsReplaceIconsOfKnownWindowsOnly) {
    addRow(0, {1});
    present();
    auto surface = std::make_shared<platform::PixelImage>(4, 4, 0xFFFF0000);
    view.display(surface, WindowIdentifier(99));
    EXPECT_FALSE(card(1)->isIconHidden());
    view.display(surface, WindowIdentifier(1));
    EXPECT_TRUE(card(1)->isIconHidden());
    EXPECT_EQ(card(1)->thumbnail(), surface);
}

TEST_F(OverviewViewTests, IconsTakeHalfTheCardUpToSixtyFourPoints) {
    OverviewTile tile;
    OverviewTileView small(tile, nullptr, loop, {});
    small.setFrame(Rect(0, 0, 200, 120));
    EXPECT_EQ(small.iconFrame(), Rect(70, 30, 60, 60));
    small.setFrame(Rect(0, 0, 400, 300));
    EXPECT_EQ(small.iconFrame().size, (Size{64, 64}));
}

// The card's shadow is soft, falls 6 points below it and fades out within its blur.
TEST_F(OverviewViewTests, CardsCastASoftShadowBelowThem) {
    OverviewTile tile;
    OverviewTileView card(tile, nullptr, loop, {});
    card.setFrame(Rect(60, 60, 200, 120));  // bottom edge at 180
    QImage image(320, 280, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        card.draw(painter);
    }
    const auto darkness = [&](int y) { return 255 - qRed(image.pixel(160, y)); };
    // Right below the card the shadow is at its darkest and weakens with distance.
    EXPECT_GT(darkness(184), 25);
    EXPECT_GT(darkness(184), darkness(194));
    EXPECT_GT(darkness(194), darkness(204));
    EXPECT_GT(darkness(204), 0);
    // Beyond its reach the background is untouched; above the card the shadow, moved down, is lighter.
    EXPECT_EQ(darkness(240), 0);
    EXPECT_LT(255 - qRed(image.pixel(160, 56)), darkness(184));
    // Never darker than its 35 %.
    EXPECT_LE(darkness(181), 90);
}

// MARK: Mouse

class OverviewMouseTests : public OverviewViewTests {
protected:
    void SetUp() override {
        OverviewViewTests::SetUp();
        listen();
        addRow(0, {1, 1, 1, 1});  // windows 1 2 3 4
        addRow(1, {1, 1});        // windows 5 6
        present();
    }

    void drag(Point from, std::vector<Point> path) {
        view.mouseDown(from);
        for (Point point : path) view.mouseDragged(point);
        view.mouseUp(path.back());
    }
};

TEST_F(OverviewMouseTests, ClickChoosesAndBackgroundDismisses) {
    const Point two = centre(2);
    view.mouseDown(two);
    view.mouseDragged({two.x + 2, two.y + 2});
    view.mouseUp({two.x + 2, two.y + 2});
    EXPECT_EQ(chosen, std::vector<WindowIdentifier>{WindowIdentifier(2)});

    // A press on the background dismisses at release, also over a card.
    drag({600, 150}, {{600, 160}, centre(1)});
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(chosen.size(), 1u);
    // A press on one card released over another card or the background does nothing.
    chosen.clear();
    view.mouseDown(centre(5));
    view.mouseUp(centre(6));
    view.mouseDown(centre(5));
    view.mouseUp({600, 150});
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(dismissals, 1);
    // A release with no press before it is nothing at all.
    view.mouseUp({600, 150});
    EXPECT_EQ(dismissals, 1);
}

TEST_F(OverviewMouseTests, HoverSelectsAndTheBackgroundKeepsTheSelection) {
    view.mouseMoved(centre(3));
    EXPECT_EQ(selected(), 3u);
    view.mouseMoved({600, 150});
    EXPECT_EQ(selected(), 3u);
}

TEST_F(OverviewMouseTests, DraggingAColumnPastTheNextCentreMovesIt) {
    const Rect thirdBefore = card(3)->frame();
    const Point start = centre(2);
    view.mouseDown(start);
    view.mouseDragged({start.x + 3, start.y});  // under 4 points: no drag yet
    EXPECT_FALSE(view.isDragging());
    view.mouseDragged({centre(3).x + 5, start.y + 30});
    ASSERT_TRUE(view.isDragging());
    // The column follows the pointer both ways and is drawn above every other card.
    EXPECT_EQ(card(2)->frame().minY(), layouts[1].end.minY() + 30);
    EXPECT_EQ(view.drawingOrder().back(), card(2));
    // The third column slides left into the gap within 0.2 s.
    loop.advance(0.2);
    EXPECT_EQ(card(3)->frame(), thirdBefore.offsetBy(-110, 0));
    view.mouseUp({centre(3).x + 5, start.y + 30});
    EXPECT_EQ(view.columnOrders().at(row(0)), (std::vector<int>{0, 2, 1, 3}));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(WindowIdentifier(2), 2));
    EXPECT_TRUE(chosen.empty());
    loop.advance(0.2);
    EXPECT_EQ(card(2)->frame(), layouts[2].end);
    // The other row never changes.
    EXPECT_EQ(view.columnOrders().at(row(1)), (std::vector<int>{0, 1}));

    // A second drag starts from the new order: the first column to the far end.
    drag(centre(1), {{centre(1).x + 10, centre(1).y}, {2000, centre(1).y}});
    EXPECT_EQ(view.columnOrders().at(row(0)), (std::vector<int>{2, 1, 3, 0}));
    EXPECT_EQ(moves.back(), std::make_pair(WindowIdentifier(1), 3));
}

TEST_F(OverviewMouseTests, DragBackToItsPlaceReportsNothing) {
    const Point start = centre(2);
    drag(start, {{centre(3).x + 5, start.y}, {start.x + 5, start.y}});
    EXPECT_TRUE(moves.empty());
    loop.advance(0.2);
    for (std::uint32_t window = 1; window <= 4; ++window) EXPECT_EQ(card(window)->frame(), layouts[window - 1].end);
}

TEST_F(OverviewMouseTests, DragBeyondTheStartGivesThePositionZero) {
    drag(centre(3), {{centre(3).x - 10, centre(3).y}, {-500, centre(3).y}});
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(WindowIdentifier(3), 0));
}

TEST_F(OverviewMouseTests, KeyboardSelectionWaitsWhileAColumnIsDragged) {
    view.mouseDown(centre(1));
    view.mouseDragged({centre(1).x + 20, centre(1).y});
    const std::uint32_t before = selected();
    key(Key::rightArrow);
    key(Key::downArrow);
    EXPECT_EQ(selected(), before);
}

TEST_F(OverviewMouseTests, NewPresentationForgetsThePressAndTheDrag) {
    view.mouseDown(centre(1));
    view.mouseDragged({centre(1).x + 20, centre(1).y});
    present();
    EXPECT_FALSE(view.isDragging());
    view.mouseUp(centre(1));
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(moves.empty());
}

}  // namespace
}  // namespace ovra
