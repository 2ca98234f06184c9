/*
 * Presents a checkable button to assistive tools as a check box and turns their toggle or press
 * into a click. create() lets through only checkable buttons whose "tab" property is true.
 */
#include "app/tabaccessible.h"

#include <QAbstractButton>

TabAccessible::TabAccessible(QAbstractButton *tab) : QAccessibleWidget(tab, QAccessible::CheckBox)
{
}

QAccessibleInterface *TabAccessible::create(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->isCheckable() && button->property("tab").toBool())
        return new TabAccessible(button);
    // Null leaves the object to the other factories, so ordinary buttons keep their usual
    // interface.
    return nullptr;
}

QAbstractButton *TabAccessible::tab() const
{
    // The cast needs no check: the constructor accepts nothing but a QAbstractButton.
    return static_cast<QAbstractButton *>(widget());
}

QString TabAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        const QString name = tab()->accessibleName();
        return name.isEmpty() ? tab()->text() : name;
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State TabAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = tab()->isChecked();
    return s;
}

QStringList TabAccessible::actionNames() const
{
    // doAction() must accept each name listed here.
    return {toggleAction(), pressAction()};
}

void TabAccessible::doAction(const QString &actionName)
{
    // A plain toggle() would change the tab without the click that keeps one tab checked
    // and switches the listed images.
    if (tab()->isEnabled() && (actionName == toggleAction() || actionName == pressAction()))
        tab()->click();
}
