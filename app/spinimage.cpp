/*
 * Shows a pixmap turned about the widget's centre by an angle that a looping animation supplies.
 * The animation writes the "rotation" property, which lands in setRotation(); that stores the
 * angle and asks for a repaint, and paintEvent() draws from the stored values alone.
 */
#include "spinimage.h"

#include <QAccessible>
#include <QPainter>

SpinImage::SpinImage(QWidget *parent, int period)
    : QWidget(parent), animation(this, QByteArrayLiteral("rotation"))
{
    // 0 and 360 degrees look the same, so the endless loop has no visible jump. With a period of
    // 1600 ms, 400 ms gives 90 degrees.
    animation.setStartValue(0);
    animation.setEndValue(360);
    animation.setLoopCount(-1);
    animation.setDuration(period);
}

SpinImage::~SpinImage() = default;

void SpinImage::setRotation(int degrees)
{
    rotationValue = degrees;
    update();
}

void SpinImage::setPixmap(const QPixmap &image)
{
    pixmap = image;
    // A null pixmap has width 0 and would give a ratio of 0. An image 64 pixels wide gets 64 / 32
    // = 2.
    if (!pixmap.isNull())
        pixmap.setDevicePixelRatio(qreal(image.width()) / iconSize.width());
    update();
}

void SpinImage::start()
{
    if (animation.state() != QAbstractAnimation::Running)
        animation.start();
}

void SpinImage::stop()
{
    if (animation.state() != QAbstractAnimation::Stopped)
        animation.stop();
}

void SpinImage::setStateDescription(const QString &text)
{
    if (accessibleDescription() == text)
        return;
    setAccessibleDescription(text);
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 raises the event itself.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
#endif
}

QSize SpinImage::sizeHint() const
{
    return iconSize;
}

void SpinImage::paintEvent(QPaintEvent *)
{
    if (pixmap.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = pixmap.devicePixelRatio();
    const qreal w = pixmap.width() / ratio;
    const qreal h = pixmap.height() / ratio;
    const qreal x0 = (width() - w) * 0.5;
    const qreal y0 = (height() - h) * 0.5;
    const QPointF centre(x0 + w / 2, y0 + h / 2);
    // The painter applies the last translation first: centre to origin, turn, then back.
    painter.translate(centre);
    painter.rotate(rotationValue);
    painter.translate(-centre);
    // Into its logical size: a pixmap's own ratio is honoured by Qt only when it is 1 or more.
    painter.drawPixmap(QRectF(int(x0), int(y0), w, h), pixmap, QRectF(pixmap.rect()));
}
