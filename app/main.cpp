#include "app/bootldrtool.h"

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
#endif
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    Q_INIT_RESOURCE(bootldrtool);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/bootldr-tool.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("bootldr-tool"));

    BootldrTool window;
    window.show();
    return app.exec();
}
