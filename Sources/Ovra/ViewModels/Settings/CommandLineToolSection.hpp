#pragma once

#include <optional>
#include <string>

#include "Ovra/System/CommandLineTool.hpp"

namespace ovra {

// The General pane's "Command line" section: where the ovra command's link stands, with the
// button that installs or removes it and the last failure in red.
class CommandLineToolSection {
public:
    enum class Action { install, remove };

    explicit CommandLineToolSection(const CommandLineTool& tool);

    const CommandLineToolStatus& status() const { return status_; }
    const std::optional<std::string>& failure() const { return failure_; }

    // The path shown with "Remove" when the link is in place.
    std::string installedPath() const;
    // "Points to another copy of Ovra" for a link elsewhere, else none.
    std::optional<std::string> statusText() const;
    Action action() const;
    std::string actionTitle() const;
    std::string footer() const;

    // The section comes into view: reads the link again.
    void appear();
    // Runs the action shown; whatever happens, the status is read again afterwards.
    void performAction();

private:
    const CommandLineTool& tool_;
    CommandLineToolStatus status_;
    std::optional<std::string> failure_;
};

}  // namespace ovra
