#include "app/comboaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>

ComboAccessible::ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

QAccessibleInterface *ComboAccessible::create(const QString &, QObject *object)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    if (combo && !combo->isEditable() && !combo->accessibleName().isEmpty())
        return new ComboAccessible(combo);
    return nullptr;
}

QComboBox *ComboAccessible::combo() const
{
    return static_cast<QComboBox *>(widget());
}

QString ComboAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        return combo()->accessibleName();
    case QAccessible::Value:
        return combo()->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}

int ComboAccessible::childCount() const
{
    return combo()->view() ? 1 : 0;
}

QAccessibleInterface *ComboAccessible::child(int index) const
{
    if (index == 0 && combo()->view())
        return QAccessible::queryAccessibleInterface(combo()->view());
    return nullptr;
}

int ComboAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child && combo()->view() && child->object() == combo()->view() ? 0 : -1;
}

QAccessible::State ComboAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    const QAbstractItemView *view = combo()->view();
    s.expanded = view && view->isVisible();
    s.collapsed = !s.expanded;
    return s;
}

QStringList ComboAccessible::actionNames() const
{
    return {showMenuAction(), pressAction()};
}

void ComboAccessible::doAction(const QString &actionName)
{
    if (!combo()->isEnabled() || (actionName != showMenuAction() && actionName != pressAction()))
        return;
    const QAbstractItemView *view = combo()->view();
    if (view && view->isVisible())
        combo()->hidePopup();
    else
        combo()->showPopup();
}
