#pragma once

class QSpinBox;
class QWidget;

// Gives every combo box under root a styled item delegate, so that the style sheet's rules for
// QAbstractItemView::item (the row height) reach their popups; the combo box's own delegate
// ignores them.
void styleComboPopups(QWidget *root);

// Fixes the width of spin to what its longest value needs with the font and style in use, so
// that no value is cut off whatever font stands in for the style sheet's.
void fitSpinBoxWidth(QSpinBox *spin);
