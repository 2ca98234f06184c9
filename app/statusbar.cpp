/*
 * Draws the panel and the current message without calling the base class's paint, so the text can
 * start at the contents margin and be elided before the leftmost visible permanent widget.
 */
#include "app/statusbar.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

void StatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);

    const QString message = currentMessage();
    if (message.isEmpty())
        return;
    // While a message shows, only the permanent widgets are visible: it ends before them.
    QRect area = contentsRect();
    // qMin keeps the tightest limit whatever order the children come in: visible ones at x 350 and
    // 300 leave a right edge of 296.
    const QList<QWidget *> widgets = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *widget : widgets)
        if (widget->isVisible() && !widget->isWindow())
            area.setRight(qMin(area.right(), widget->x() - MessageGap));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(message, Qt::ElideRight, area.width()));
}
