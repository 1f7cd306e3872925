// A window's commands while its operation waits for the server: they do nothing, and a wait
// cursor over them says why.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <initializer_list>
#include <vector>

// Input made while a window's operation runs is not kept for later: it would act on a list or on
// fields that the operation is about to change. So the commands that depend on the operation, or
// would repeat it, drop their clicks and keys meanwhile (Tab still moves on); the text fields take
// typing as ever, and commands that only open another window work at once. Holds count: a
// command that runs several operations in a row holds the window busy across all of them.
class BusyCommands : public QObject {
    Q_OBJECT
  public:
    BusyCommands(QWidget* window, std::initializer_list<QWidget*> commands);

    bool busy() const noexcept { return holds_ > 0; }

    // Keeps the window busy while it lasts; harmless once the window is gone.
    class [[nodiscard]] Hold {
      public:
        explicit Hold(BusyCommands* owner);
        ~Hold();
        Hold(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        Hold& operator=(Hold&&) = delete;

      private:
        QPointer<BusyCommands> owner_;
    };
    Hold hold() { return Hold(this); }

  signals:
    // The last hold has ended.
    void idle();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void acquire();
    void release();
    void showWaiting(bool waiting);

    std::vector<QPointer<QWidget>> commands_;
    int holds_ = 0;
};
