#pragma once

#include <string>
#include <vector>

namespace ovra {

// What the fixes of the Mac setup checks ask of the system. None of them reports back: their
// effect shows when the setup monitor next publishes.
class SetupActions {
public:
    virtual ~SetupActions() = default;
    // Asks whether this process is trusted, with the system's permission prompt.
    virtual void promptForAccessibility() = 0;
    // False when the system did not grant screen capture (it may have shown no prompt).
    virtual bool requestScreenCapture() = 0;
    // Opens a System Settings address; a failure is not reported back.
    virtual void open(const std::string& address) = 0;
    // Asks every running application with one of these bundle identifiers to quit.
    virtual void terminateApplications(const std::vector<std::string>& bundleIdentifiers) = 0;

    // Whether the text is an absolute address (a scheme, then only address characters).
    static bool isAddress(const std::string& text);
};

}  // namespace ovra
