#include "app/widgetlook.h"

#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QStyledItemDelegate>
#include <QWidget>

#include <algorithm>

namespace
{

// Room the text field of a spin box keeps beside its text: 2 px of margin on either side.
constexpr int FieldMargins = 4; // px

// The widest text the spin box can show: as many of the widest digit as its longest value has.
int widestText(const QSpinBox *spin, const QFontMetrics &metrics)
{
    const int base = spin->displayIntegerBase();
    const int digits = std::max(QString::number(spin->minimum(), base).size(),
                                QString::number(spin->maximum(), base).size());
    int widestDigit = 0;
    for (int d = 0; d < base; ++d)
        widestDigit = std::max(widestDigit, metrics.horizontalAdvance(QString::number(d, base)));
    const int sign = spin->minimum() < 0 ? metrics.horizontalAdvance(QLatin1Char('-')) : 0;
    return metrics.horizontalAdvance(spin->prefix() + spin->suffix()) + sign + digits * widestDigit;
}

} // namespace

void styleComboPopups(QWidget *root)
{
    const QList<QComboBox *> combos = root->findChildren<QComboBox *>();
    for (QComboBox *combo : combos)
        combo->setItemDelegate(new QStyledItemDelegate(combo));
}

void fitSpinBoxWidth(QSpinBox *spin)
{
    spin->ensurePolished();
    const QFontMetrics metrics = spin->fontMetrics();
    const int text = widestText(spin, metrics);
    // What the frame and the buttons take, as the style (and its style sheet) lays them out;
    // QSpinBox's own size hint leaves the style sheet's buttons out.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    const int probe = 200; // px, any width wider than the parts
    option.rect = QRect(0, 0, probe, std::max(spin->height(), spin->sizeHint().height()));
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField |
                         QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    const QRect field = spin->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                      QStyle::SC_SpinBoxEditField, spin);
    spin->setFixedWidth(text + FieldMargins + (probe - field.width()));
}

void substituteStyleFonts()
{
    QFont::insertSubstitutions(
        QStringLiteral("Microsoft YaHei"),
        {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
         QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback")});
    QFont::insertSubstitutions(QStringLiteral("Consolas"),
                               {QStringLiteral("DejaVu Sans Mono"),
                                QStringLiteral("Liberation Mono"), QStringLiteral("Noto Sans Mono"),
                                QStringLiteral("Noto Mono"),
                                QStringLiteral("WenQuanYi Micro Hei Mono")});
}

QString styleSheetText()
{
    QFile file(QStringLiteral(":/bootldrtool.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
