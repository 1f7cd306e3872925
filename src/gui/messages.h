// The message boxes: plain messages and the application's error report.
#pragma once

#include <QString>

// The application title: caption of every message box.
inline constexpr const char* ApplicationTitle = "KV Games";

// Where the windows' messages go. The program shows real boxes; tests record them.
class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;
    // Application title as caption, the text, one OK button, no icon.
    virtual void message(const QString& text) = 0;
    // Stop icon, application title, the report's text (already with its full stop).
    virtual void errorReport(const QString& text) = 0;
};

// Modal Qt message boxes that block every window of the application until closed.
class QtMessageBoxes : public MessageBoxes {
  public:
    void message(const QString& text) override;
    void errorReport(const QString& text) override;
};

// The boxes in use; tests put a recorder here. nullptr brings back the Qt boxes.
void SetMessageBoxes(MessageBoxes* boxes);

void ShowMessage(const QString& text);
// Shows an error's message as the application's default error report.
void ShowErrorReport(const QString& errorMessage);
