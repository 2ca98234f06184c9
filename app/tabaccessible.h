#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// Accessibility of a memory-type tab: assistive tools that toggle it get a real click, so the
// other tabs and the image list follow as they do for the mouse.
class TabAccessible : public QAccessibleWidget
{
public:
    explicit TabAccessible(QAbstractButton *tab);

    // Creates the interface for buttons marked with the "tab" property; the factory that
    // QAccessible::installFactory takes.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QAbstractButton *tab() const;
};
