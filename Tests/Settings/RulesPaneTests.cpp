/*
 * Tests editing the list of application rules and the menu of running applications that fills in a
 * rule's bundle identifier. Edits find their rule by id, not by row, so they stay correct when the
 * list shifts. Each edit goes through the pane to the stored preferences, where the order of the
 * rules decides which one applies to an application.
 */
#include <gtest/gtest.h>

#include "Ovra/ViewModels/Settings/RulesPane.hpp"
#include "Settings/SettingsFixture.hpp"

namespace ovra {
namespace {

using Behavior = ApplicationRule::Behavior;

class RulesPaneTests : public ::testing::Test, protected test::SettingsFixture {
protected:
    // Built after the fixture base, whose store and desktop it uses, and destroyed before them.
    RulesPane pane{*store, *desktop.workspace()};
};

TEST_F(RulesPaneTests, AddedRulesAreEmptyAndDistinct) {
    EXPECT_TRUE(pane.rules().empty());
    pane.addRule();
    pane.addRule();
    ASSERT_EQ(pane.rules().size(), 2u);
    const ApplicationRule first = pane.rules()[0];
    // A copy, because it is compared after the removal has changed the list.
    const ApplicationRule second = pane.rules()[1];
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.bundleIdentifier, "");
    EXPECT_EQ(first.behavior, Behavior::floating);
    EXPECT_EQ(first.slot, 1);
    pane.removeRule(first.id);
    EXPECT_EQ(store->preferences().applicationRules, std::vector<ApplicationRule>{second});
}

TEST_F(RulesPaneTests, AnEditReachesItsOwnRuleEvenAfterAnotherWasRemoved) {
    pane.addRule();
    pane.addRule();
    const UUID first = pane.rules()[0].id;
    const UUID second = pane.rules()[1].id;
    pane.removeRule(first);
    pane.setBundleIdentifier(second, "com.apple.Safari");
    // An edit for a removed id is ignored: it neither brings the rule back nor touches the one
    // that moved into its row.
    pane.setBundleIdentifier(first, "com.apple.Mail");  // a row already gone
    ASSERT_EQ(pane.rules().size(), 1u);
    EXPECT_EQ(pane.rules()[0].id, second);
    EXPECT_EQ(pane.rules()[0].bundleIdentifier, "com.apple.Safari");
}

TEST_F(RulesPaneTests, BehaviourAndSlot) {
    pane.addRule();
    const UUID id = pane.rules()[0].id;
    pane.setBehavior(id, Behavior::fixedSlot);
    pane.setSlot(id, 4);
    // The slot is kept while the rule floats, so going back to a fixed slot restores 4.
    pane.setBehavior(id, Behavior::floating);
    EXPECT_EQ(pane.rules()[0].slot, 4);
    pane.setBehavior(id, Behavior::fixedSlot);
    EXPECT_EQ(pane.rules()[0].slot, 4);
    // Slots are held to 1 through 9, so 0 becomes 1 and 10 becomes 9.
    pane.setSlot(id, 0);
    EXPECT_EQ(pane.rules()[0].slot, 1);
    pane.setSlot(id, 10);
    EXPECT_EQ(pane.rules()[0].slot, 9);
    EXPECT_EQ(RulesPane::behaviorTitle(Behavior::floating), "Float");
    EXPECT_EQ(RulesPane::behaviorTitle(Behavior::fixedSlot), "Fixed slot");
}

TEST_F(RulesPaneTests, TwoRulesForOneApplicationAreBothKeptAndTheFirstCounts) {
    pane.addRule();
    pane.addRule();
    pane.setBundleIdentifier(pane.rules()[0].id, "com.apple.Safari");
    pane.setBundleIdentifier(pane.rules()[1].id, "com.apple.Safari");
    pane.setBehavior(pane.rules()[1].id, Behavior::fixedSlot);
    EXPECT_EQ(pane.rules().size(), 2u);
    // Lookup returns the first match in list order, so the later fixed-slot rule has no effect
    // here.
    EXPECT_EQ(store->preferences().rule(std::string("com.apple.Safari"))->behavior, Behavior::floating);
}

TEST_F(RulesPaneTests, TheChooseMenuListsRegularApplicationsByName) {
    // The accessory application and the one without a bundle identifier are left out, and one
    // without a name is listed by its identifier. Sorting ignores case, which puts firefox before
    // Safari, and markup in a name stays plain text.
    desktop.launchApplication({"org.mozilla.firefox", "firefox", platform::ActivationPolicy::regular});
    desktop.launchApplication({"com.apple.Safari", "Safari", platform::ActivationPolicy::regular});
    desktop.launchApplication({"com.example.menubar", "Bartender", platform::ActivationPolicy::accessory});
    desktop.launchApplication({std::nullopt, "Unbundled", platform::ActivationPolicy::regular});
    desktop.launchApplication({"com.apple.Notes", std::nullopt, platform::ActivationPolicy::regular});
    desktop.launchApplication({"com.apple.Maps", "<b>Maps</b>", platform::ActivationPolicy::regular});
    const auto entries = pane.runningApplications();
    const std::vector<RulesPane::RunningApplicationEntry> expected = {
        {"com.apple.Maps", "<b>Maps</b>"},
        {"com.apple.Notes", "com.apple.Notes"},
        {"org.mozilla.firefox", "firefox"},
        {"com.apple.Safari", "Safari"},
    };
    EXPECT_EQ(entries, expected);

    pane.addRule();
    pane.setBundleIdentifier(pane.rules()[0].id, "typed.by.hand");
    // A choice from the menu replaces text typed by hand; the last entry is Safari.
    pane.setBundleIdentifier(pane.rules()[0].id, entries.back().bundleIdentifier);
    EXPECT_EQ(pane.rules()[0].bundleIdentifier, "com.apple.Safari");
}

}  // namespace
}  // namespace ovra
