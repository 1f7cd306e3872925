// What assistive technology is told the plain windows and the tray menu's switch are.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

// A checkable item of a popup menu, presented as a check box, on or off. Qt 6.4 presents it as
// a plain menu item, "checked" while on and nothing while off, so that off sounds like a
// command; its AT-SPI bridge has no check menu item and drops the checkable state.
class CheckableMenuItem final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    CheckableMenuItem(QAction* action, QMenu* menu) : QAccessibleObject(action), menu_(menu) {}

    bool isValid() const override { return QAccessibleObject::isValid() && !menu_.isNull(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_.data());
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name)
            return {};
        QString caption = action()->text();
        return caption.remove(u'&');
    }

    QRect rect() const override {
        return menu_->actionGeometry(action()).translated(menu_->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = !menu_->isVisible() || !action()->isVisible();
        state.focused = menu_->activeAction() == action();
        state.disabled = !action()->isEnabled();
        state.checkable = true;
        state.checked = action()->isChecked();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& name) override {
        if (name == toggleAction() && action()->isEnabled())
            action()->trigger();
    }
    QStringList keyBindingsForAction(const QString& /*name*/) const override { return {}; }

  private:
    QAction* action() const { return static_cast<QAction*>(object()); }

    QPointer<QMenu> menu_;
};

QAccessibleInterface* presentation(const QString& className, QObject* object) {
    if (className == QLatin1String("TForm1") || className == QLatin1String("TForm3")) {
        auto* window = qobject_cast<QWidget*>(object);
        return window != nullptr ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
    }
    if (className == QLatin1String("QAction")) {
        auto* action = qobject_cast<QAction*>(object);
        if (action == nullptr || !action->isCheckable())
            return nullptr;
        for (QObject* shownIn : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(shownIn))
                return new CheckableMenuItem(action, menu);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleRoles() {
    QAccessible::installFactory(presentation);
}
