#include "app/progressbar.h"

#include <QPalette>
#include <QRegion>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

void ProgressBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QString label = option.text;
    option.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (!isTextVisible() || label.isEmpty())
        return;

    // The filled part of the contents, as the style fills it.
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const qint64 span = qint64(maximum()) - minimum();
    const qint64 done = qBound<qint64>(0, qint64(value()) - minimum(), span);
    QRect filled = contents;
    filled.setWidth(span > 0 ? int(contents.width() * done / span) : 0);
    if (invertedAppearance())
        filled.moveRight(contents.right());

    // Centred, as the style sheet asks; the style applies its text-align only to its own text.
    const QRect area = rect();
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    painter.setClipRect(filled);
    painter.setPen(palette().color(QPalette::HighlightedText));
    painter.drawText(area, flags, label);
    painter.setClipRegion(QRegion(area).subtracted(filled));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(area, flags, label);
}
