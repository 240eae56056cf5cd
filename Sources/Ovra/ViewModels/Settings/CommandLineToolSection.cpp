/*
 * Shows the state of the command's link and offers the one action that fits it. The status is a
 * snapshot taken at construction, on `appear` and after each action; the texts and the action
 * follow from it, so a change made elsewhere shows only after the next read.
 */
#include "Ovra/ViewModels/Settings/CommandLineToolSection.hpp"

namespace ovra {

CommandLineToolSection::CommandLineToolSection(const CommandLineTool& tool) : tool_(tool), status_(tool.status()) {}

std::string CommandLineToolSection::installedPath() const { return tool_.linkLocation().string(); }

std::optional<std::string> CommandLineToolSection::statusText() const {
    switch (status_.kind) {
    case CommandLineToolStatus::Kind::installed: return installedPath();
    case CommandLineToolStatus::Kind::linkedElsewhere: return "Points to another copy of Ovra";
    case CommandLineToolStatus::Kind::notInstalled: return std::nullopt;
    }
    return std::nullopt;
}

CommandLineToolSection::Action CommandLineToolSection::action() const {
    // A link to another copy also gets the install action; only a link in the installed state can
    // be removed here.
    return status_.kind == CommandLineToolStatus::Kind::installed ? Action::remove : Action::install;
}

std::string CommandLineToolSection::actionTitle() const { return action() == Action::remove ? "Remove" : "Install"; }

std::string CommandLineToolSection::footer() const {
    return "Installing adds the ovra command to " + tool_.linkLocation().parent_path().string() +
           ", so that Terminal and scripts can run window commands, for example ovra focus-left. "
           "macOS can ask for an administrator password.";
}

void CommandLineToolSection::appear() { status_ = tool_.status(); }

void CommandLineToolSection::performAction() {
    try {
        if (action() == Action::remove) {
            tool_.remove();
        } else {
            tool_.install();
        }
        // Reached only when nothing was thrown, so an earlier failure stays until an action
        // succeeds or a newer failure replaces it.
        failure_.reset();
    } catch (const std::exception& error) {
        failure_ = error.what();
    }
    // Read outside the try block, so a failed action also refreshes the status.
    status_ = tool_.status();
}

}  // namespace ovra
