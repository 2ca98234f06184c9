/*
 * Starts the window program. The command line options are declared, then parsed twice: once from
 * the raw arguments, to answer help and version without a display, and once through the
 * QApplication, which has taken Qt's own options out by then. Empty option values, arguments that
 * are not files and an unknown language end the program with exit code 1 before a window exists.
 * Then the language, style and icon are set, the window is built and shown, and the files and the
 * station job are handed to it before the event loop starts.
 */
#include "app/appidentity.h"
#include "app/bootldrtool.h"
#include "app/uilanguage.h"
#include "engine/terminationsignal.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStringList>
#include <QStyleFactory>

#include <cstdio>

int main(int argc, char *argv[])
{
    setApplicationIdentity();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Talks to a microcontroller's boot loader over a serial port: registers, memory, image "
        "downloads, Flash erase, OTP test, start and UART settings.\n\n"
        "Environment:\n"
        "  BOOTLDR_PORT   the port to choose at start, instead of the one used last\n"
        "  BOOTLDR_PORTS  serial devices the system does not list, separated by ':'\n"
        "  BOOTLDR_OPERATOR, BOOTLDR_BATCH, BOOTLDR_WORK_ORDER\n"
        "                 what the station window offers as the operator, batch and work order"));
    // Both options are kept in variables so that isSet() can ask for them before process() would
    // act on them.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("Window language: zh (Chinese) or en (English). Without it the window is "
                       "English unless the system's language is Chinese or the plain C locale."),
        QStringLiteral("zh|en"));
    parser.addOption(lang);
    const QCommandLineOption station(
        QStringLiteral("station"),
        QStringLiteral("Open the station window for the job: one tile per socket (the ports of "
                       "--port, else those chosen last, else every USB serial adapter and every "
                       "port of BOOTLDR_PORTS), board after board."),
        QStringLiteral("JOB"));
    parser.addOption(station);
    // May be repeated, and values() returns the ports in the order given: "-p ttyUSB0 -p ttyUSB1"
    // makes a list of two.
    const QCommandLineOption port(
        {QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("With --station: a socket's port (a name or path, usb-serial:SERIAL or "
                       "usb-path:LOCATION); once per socket."),
        QStringLiteral("PORT"));
    parser.addOption(port);
    const QCommandLineOption onPass(
        QStringLiteral("on-pass"),
        QStringLiteral("With --station: a command run through the shell after each board that "
                       "passed, once its record is written; the board's data is in its "
                       "environment (BOOTLDR_PORT, BOOTLDR_SERIAL_NUMBER, BOOTLDR_RECORD, ...)."),
        QStringLiteral("CMD"));
    parser.addOption(onPass);
    const QCommandLineOption onFail(
        QStringLiteral("on-fail"),
        QStringLiteral("With --station: the same after each board that failed."),
        QStringLiteral("CMD"));
    parser.addOption(onFail);
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Image files to put in the image list (raw, Intel HEX, S-record, ELF), as "
                       "the add button does; or one job file (.bljob) to open."),
        QStringLiteral("[FILE...]"));

    // Help and version are answered before anything needs a display: they are read at build time
    // to make the manual page.
    QStringList arguments;
    // Copied by hand because QCoreApplication::arguments() needs an application object, and none
    // exists yet.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() only records what it finds, where process() would end the program on an error. Qt's
    // own options are still in the list here and are unknown to the parser, so its result is left
    // unused.
    parser.parse(arguments);
    if (parser.isSet(help) || parser.isSet(version)) {
        // A QCoreApplication needs no display. It lives only in this branch, as a process can have
        // just one application object at a time.
        QCoreApplication app(argc, argv);
        // The version line names the program, not the settings' application name.
        QCoreApplication::setApplicationName(QStringLiteral("bootldr-tool"));
        parser.process(app); // prints and exits
        return 0;
    }

#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    // Qt 5 reads these attributes while the QApplication is constructed, so they have to be set
    // before it. Qt 6 scales for high-DPI screens without them.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
#endif
    QApplication app(argc, argv); // takes Qt's own options (-platform, -style ...) out of argv
    parser.process(app);          // anything else unknown ends the program with a message
    // An option given an empty value is refused, never taken for one not given.
    for (const QCommandLineOption &option : {station, port, onPass, onFail}) {
        // An empty string compares equal to QString(), so one empty value among several is found
        // too, as in "--port ttyUSB0 --port=".
        if (parser.isSet(option) && parser.values(option).contains(QString())) {
            // The last name is the long one: for the names "p" and "port" the message says --port.
            std::fprintf(stderr, "bootldr-tool: --%s: no value given\n",
                         qPrintable(option.names().constLast()));
            return 1;
        }
    }
    QStringList files;
    for (const QString &argument : parser.positionalArguments()) {
        const QFileInfo file(argument);
        if (!file.isFile()) {
            std::fprintf(stderr, "bootldr-tool: '%s' is not a file\n", qPrintable(argument));
            return 1;
        }
        // Absolute paths keep naming the same files if the working directory changes later.
        files << file.absoluteFilePath();
    }
    // The system's language is only the default; --lang replaces it, and a name that is not
    // recognised is refused instead of falling back to it.
    UiLanguage::Language language = UiLanguage::fromSystem();
    if (parser.isSet(lang)) {
        const std::optional<UiLanguage::Language> chosen = UiLanguage::fromName(parser.value(lang));
        if (!chosen) {
            std::fprintf(stderr, "bootldr-tool: --lang takes zh or en, not '%s'\n",
                         qPrintable(parser.value(lang)));
            return 1;
        }
        language = *chosen;
    }
    // Installed before the window is constructed, because widgets such as the run log panel fetch
    // their texts with tr() in their constructors and would keep the other language.
    UiLanguage::install(language, &app);

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Registers the compiled-in resources, which Qt requires by hand when they are linked from a
    // static library. It has to come before the icon is read from ":/".
    Q_INIT_RESOURCE(bootldrtool);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/bootldr-tool.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral(BOOTLDR_DESKTOP_ID));

    // Declared after app, so it is destroyed first: widgets must not outlive the QApplication.
    BootldrTool window;
    // SIGTERM, SIGHUP or Ctrl-C in the terminal: the run under way ends after the frame in
    // flight and the port is closed (its lock removed) before the program ends.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::caught, &window,
                     &BootldrTool::closeAfterRun);
    // Dialogs of the window (the memory viewer) would keep the program open.
    QObject::connect(&window, &BootldrTool::closedAfterRun, &app, &QCoreApplication::quit);
    window.show();
    if (!files.isEmpty())
        window.openImageFiles(files);
    // The job's path is made absolute but not checked here, unlike the positional files. An empty
    // command can only mean that the option was not given, since empty values were refused above;
    // of a repeated command the last one counts.
    if (parser.isSet(station))
        window.openStation(QFileInfo(parser.value(station)).absoluteFilePath(), parser.values(port),
                           parser.value(onPass), parser.value(onFail));
    return app.exec();
}
