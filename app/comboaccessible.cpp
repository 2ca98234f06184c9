/*
 * Gives a named combo box its own accessible interface in place of Qt's. attach installs create as
 * a factory and discards a plain interface cached earlier; from then on Qt's queries for the box
 * reach create, which declines unnamed boxes. The interface stores nothing itself: name, value,
 * children and state are read from the live widget when asked.
 */
#include "app/comboaccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

ComboAccessible::ComboAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
{
}

QAccessibleInterface *ComboAccessible::create(const QString &, QObject *object)
{
    auto *combo = qobject_cast<QComboBox *>(object);
    // Null passes the object on to the other factories, so an unnamed box keeps Qt's own
    // interface.
    if (combo && !combo->accessibleName().isEmpty())
        return new ComboAccessible(combo);
    return nullptr;
}

void ComboAccessible::attach(QComboBox *combo)
{
    // Qt ignores a factory that is already installed, so this may run once for each box.
    QAccessible::installFactory(ComboAccessible::create);
    // A form's set-up fills the box before it names it: Qt's plain interface may be made by
    // then. Drop it, so that the next question comes to the factory.
    if (QAccessibleInterface *plain = QAccessible::queryAccessibleInterface(combo))
        if (!dynamic_cast<ComboAccessible *>(plain))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(plain));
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
    return (combo()->view() ? 1 : 0) + (combo()->lineEdit() ? 1 : 0);
}

QAccessibleInterface *ComboAccessible::child(int index) const
{
    // The popup's list first, then the text field of an editable box, as with Qt's own.
    QObject *list = combo()->view();
    QObject *field = combo()->lineEdit();
    // Without a list the field moves up to index 0, so the indices have no gap and agree with
    // childCount.
    QObject *children[] = {list ? list : field, list ? field : nullptr};
    if (index < 0 || index > 1 || !children[index])
        return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
}

int ComboAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    for (int i = 0; i < childCount(); ++i) {
        const QAccessibleInterface *listed = this->child(i);
        // Matched by the object behind the interface, not by interface pointer.
        if (listed && listed->object() == child->object())
            return i;
    }
    return -1;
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
    // A disabled box must not open through assistive tools either. Both actions toggle: a visible
    // popup is closed, a hidden one opened.
    if (!combo()->isEnabled() || (actionName != showMenuAction() && actionName != pressAction()))
        return;
    const QAbstractItemView *view = combo()->view();
    if (view && view->isVisible())
        combo()->hidePopup();
    else
        combo()->showPopup();
}
