#pragma once

#include <QString>

class QSpinBox;
class QWidget;

// The style sheet names Windows fonts; elsewhere an installed CJK family, and a fixed-width one
// for the memory viewer and the run log, take their places.
void substituteStyleFonts();

// The window's style sheet, from the resources.
QString styleSheetText();

// Gives every combo box under root a styled item delegate, so that the style sheet's rules for
// QAbstractItemView::item (the row height) reach their popups; the combo box's own delegate
// ignores them.
void styleComboPopups(QWidget *root);

// Fixes the width of spin to what its longest value needs with the font and style in use, so
// that no value is cut off whatever font stands in for the style sheet's.
void fitSpinBoxWidth(QSpinBox *spin);
