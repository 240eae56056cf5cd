#pragma once

namespace ovra {

// Whoever registers the global hot keys: while a shortcut is being recorded it keeps none
// registered, so that the pressed keys reach the settings window instead of running a command.
class ShortcutRecordingHost {
public:
    virtual ~ShortcutRecordingHost() = default;
    virtual void setRecordingShortcut(bool isRecording) = 0;
};

}  // namespace ovra
