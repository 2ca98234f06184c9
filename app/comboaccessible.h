#pragma once

#include <QAccessibleWidget>

class QComboBox;

// Accessibility of a combo box that was given an accessible name. Qt names a combo box by its
// current text on Linux and leaves the name to a label; a box without a label of its own (the
// rate box) would have none. This one is named by its accessible name there too; its value is the
// current text, and its children the popup's list and, for an editable box, its text field, as
// with Qt's own.
class ComboAccessible : public QAccessibleWidget
{
public:
    explicit ComboAccessible(QComboBox *combo);

    // Creates the interface for combo boxes with an accessible name; the factory that
    // QAccessible::installFactory takes.
    static QAccessibleInterface *create(const QString &className, QObject *object);
    // Installs the factory and lets combo be named by it from now on, even when its form made
    // Qt's own interface before naming it.
    static void attach(QComboBox *combo);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *combo() const;
};
