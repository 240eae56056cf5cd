#pragma once

#include <map>
#include <vector>

#include "CommandInterface/Command.hpp"
#include "Ovra/Input/KeyCombination.hpp"

namespace ovra {

// The application as the status menu sees it: what it reads of the application controller
// and what its items ask of the controller's engine and updater, the window presenter and the
// application object. The application implements it; tests fake it.
class StatusMenuHost {
public:
    virtual ~StatusMenuHost() = default;

    virtual bool isEngineRunning() const = 0;
    // The settings' bindings by command.
    virtual std::map<Command, std::vector<KeyCombination>> commandBindings() const = 0;
    // Whether the process is trusted for accessibility at this moment.
    virtual bool isTrustedForAccessibility() const = 0;

    // As the engine handles any command: "toggle-management" toggles, every other command
    // runs only while the engine runs.
    virtual void perform(Command command) = 0;
    virtual void startEngine() = 0;
    virtual void stopEngine() = 0;
    virtual void showSettings() = 0;
    virtual void showGuidedStart() = 0;
    // The updater's interactive check.
    virtual void checkForUpdates() = 0;
    // Quits as the Quit command does, through the orderly termination.
    virtual void terminate() = 0;
};

}  // namespace ovra
