#pragma once

#include <QPixmap>
#include <QPropertyAnimation>
#include <QSize>
#include <QWidget>

// Connection indicator: one image, 32 logical pixels wide, turning endlessly about its centre.
class SpinImage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int rotation READ rotation WRITE setRotation)

public:
    explicit SpinImage(QWidget *parent = nullptr, int period = DefaultPeriod);
    ~SpinImage() override;

    static constexpr int DefaultPeriod = 1600; // ms per full turn

    int rotation() const { return rotationValue; }
    // Angle in degrees, clockwise on screen.
    void setRotation(int degrees);
    // Shows a copy of image scaled to the indicator's logical width.
    void setPixmap(const QPixmap &image);
    // Starts turning; a running turn goes on without restarting.
    void start();
    // Stops turning where the angle is.
    void stop();
    bool isSpinning() const { return animation.state() == QAbstractAnimation::Running; }
    // Tells assistive tools what the image stands for now (its accessible description), with an
    // event, so that a screen reader can announce the change.
    void setStateDescription(const QString &text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rotationValue = 0;
    QSize iconSize{32, 32}; // logical px
    QPropertyAnimation animation;
    QPixmap pixmap;
};
