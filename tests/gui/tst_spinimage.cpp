// The connection indicator: where and how its image is painted, and its endless turn.

#include "app/spinimage.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace
{

// A square image, `side` px, red in its top half and blue in its bottom half.
QPixmap halves(int side)
{
    // The blue fill comes first and the red rectangle then covers rows 0 to side / 2 - 1, which is
    // rows 0 to 23 for a side of 48.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, side, side / 2, Qt::red);
    // The painter lets go of the image here, before the image is turned into a pixmap.
    painter.end();
    return QPixmap::fromImage(image);
}

QImage paint(SpinImage &spin)
{
    QImage canvas(spin.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so without this fill paintedArea() could count pixels
    // that nobody painted.
    canvas.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background that render() draws by default; with it
    // the whole canvas could count as painted.
    spin.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return canvas;
}

// The bounding box of the pixels that are not transparent.
QRect paintedArea(const QImage &image)
{
    // Starts as a null rectangle, which takes on the first pixel united with it and stays empty if
    // there is none.
    QRect area;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
    return area;
}

} // namespace

class TestSpinImage : public QObject
{
    Q_OBJECT

private slots:
    void sizeHintIsIconSize();
    void placement_data();
    void placement();
    void rotationTurnsAboutCentre_data();
    void rotationTurnsAboutCentre();
    void nullPixmapDrawsNothing();
    void startTwiceKeepsTurning();
    void stopKeepsAngle();
};

void TestSpinImage::sizeHintIsIconSize()
{
    SpinImage spin(nullptr, 1600);
    QCOMPARE(spin.sizeHint(), QSize(32, 32));
    QCOMPARE(spin.rotation(), 0);
    QVERIFY(!spin.isSpinning());
}

void TestSpinImage::placement_data()
{
    QTest::addColumn<int>("imageSide"); // px of the image given
    QTest::addColumn<QSize>("widgetSize");
    QTest::newRow("48 px image in its own size") << 48 << QSize(32, 32);
    QTest::newRow("48 px image in a larger widget") << 48 << QSize(100, 60);
    QTest::newRow("64 px image in a larger widget") << 64 << QSize(80, 80);
    QTest::newRow("16 px image, drawn enlarged") << 16 << QSize(40, 40);
}

void TestSpinImage::placement()
{
    QFETCH(int, imageSide);
    QFETCH(QSize, widgetSize);
    SpinImage spin(nullptr, 1600);
    spin.resize(widgetSize);
    spin.setPixmap(halves(imageSide));
    // Always 32 logical px wide, in the middle.
    const QRect expected(QPoint((widgetSize.width() - 32) / 2, (widgetSize.height() - 32) / 2),
                         QSize(32, 32));
    // In the 100 x 60 widget, for example, the square must start at ((100 - 32) / 2, (60 - 32) /
    // 2) = (34, 14).
    QCOMPARE(paintedArea(paint(spin)), expected);
}

void TestSpinImage::rotationTurnsAboutCentre_data()
{
    QTest::addColumn<int>("degrees");
    QTest::addColumn<QPoint>("redAt"); // offsets from the image's top-left corner
    QTest::addColumn<QPoint>("blueAt");
    // Each point lies 10 px from the centre (16, 16), well away from the border between the
    // colours, so smoothing there cannot change the colour read.
    QTest::newRow("upright") << 0 << QPoint(16, 6) << QPoint(16, 26);
    QTest::newRow("quarter turn clockwise") << 90 << QPoint(26, 16) << QPoint(6, 16);
    QTest::newRow("half turn") << 180 << QPoint(16, 26) << QPoint(16, 6);
    QTest::newRow("three quarters") << 270 << QPoint(6, 16) << QPoint(26, 16);
}

void TestSpinImage::rotationTurnsAboutCentre()
{
    QFETCH(int, degrees);
    QFETCH(QPoint, redAt);
    QFETCH(QPoint, blueAt);
    SpinImage spin(nullptr, 1600);
    // Unequal sides, so that swapped axes show: (60 - 32) / 2 = 14 and (44 - 32) / 2 = 6 give the
    // origin used below.
    spin.resize(60, 44);
    spin.setPixmap(halves(48));
    spin.setRotation(degrees);
    QCOMPARE(spin.rotation(), degrees);

    const QImage image = paint(spin);
    const QPoint origin(14, 6);
    QCOMPARE(QColor(image.pixel(origin + redAt)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(origin + blueAt)), QColor(Qt::blue));
    // Still centred: a turn by a multiple of 90 degrees covers the same square.
    QCOMPARE(paintedArea(image), QRect(origin, QSize(32, 32)));
}

void TestSpinImage::nullPixmapDrawsNothing()
{
    SpinImage spin(nullptr, 1600);
    spin.resize(32, 32);
    spin.setPixmap(halves(48));
    // Proves that the image was painted at first; otherwise the empty areas below would show
    // nothing.
    QVERIFY(!paintedArea(paint(spin)).isEmpty());
    spin.setPixmap(QPixmap());
    QVERIFY(paintedArea(paint(spin)).isEmpty());
    spin.setRotation(45);
    QVERIFY(paintedArea(paint(spin)).isEmpty());
}

void TestSpinImage::startTwiceKeepsTurning()
{
    SpinImage spin(nullptr, 360); // one degree a millisecond
    spin.start();
    QVERIFY(spin.isSpinning());
    QTRY_VERIFY(spin.rotation() >= 20);
    const int angle = spin.rotation();
    spin.start();
    QVERIFY(spin.isSpinning());
    // The event loop does not run after the angle was read, so a second start that began again
    // from 0 would show here as a smaller angle.
    QVERIFY(spin.rotation() >= angle);
    spin.stop();
}

void TestSpinImage::stopKeepsAngle()
{
    SpinImage spin(nullptr, 360);
    spin.resize(32, 32);
    spin.setPixmap(halves(48));
    spin.start();
    QTRY_VERIFY(spin.rotation() >= 20);
    spin.stop();
    QVERIFY(!spin.isSpinning());
    const int angle = spin.rotation();
    // Lets a turn that is still pending take effect, which would then change the angle.
    QCoreApplication::processEvents();
    QCOMPARE(spin.rotation(), angle);
    spin.stop();
    QCOMPARE(spin.rotation(), angle);

    // Set upright again, the next image shows at once without turning.
    spin.setRotation(0);
    spin.setPixmap(halves(64));
    // The widget is 32 x 32, so the image starts at (0, 0) and the offsets are canvas coordinates.
    const QImage image = paint(spin);
    QCOMPARE(QColor(image.pixel(16, 6)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(16, 26)), QColor(Qt::blue));
}

QTEST_MAIN(TestSpinImage)
#include "tst_spinimage.moc"
