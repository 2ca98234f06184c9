/*
 * Stands up a whole run for a test: a simulated target on a pseudo-terminal, private settings, and
 * a real window with that target's port selected. The constructor never stops at a fault; it
 * records the first one, so a test must look at isReady() before anything else. After that, input
 * goes in through simulated keys and clicks, and results come back through the window's status
 * lines, the target's recorded exchanges and the painted indicator. The waiting helpers and the
 * dialog poll depend on the event loop running, so nothing here may block it.
 */
#include "e2efixture.h"

#include "app/appidentity.h"
#include "app/runpresenter.h"
#include "app/spinimage.h"
#include "operations/runsummary.h"
#include "tests/support/barriers.h"
#include "tests/support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace
{

const char *const PortsVariable = "BOOTLDR_PORTS";
constexpr int DialogPollMs = 10; // between looks for a modal dialog

using DialogResult = std::shared_ptr<E2eFixture::AnsweredDialog>;

// Looks for an active modal dialog every DialogPollMs until the deadline; answers the first.
void pollForDialog(const DialogResult &result, E2eFixture::DialogAnswer answer,
                   const std::function<void(QDialog *)> &fill, QDeadlineTimer deadline)
{
    // Each look is a fresh single shot, which also fires inside the nested event loop of a
    // dialog's exec(). The lambda copies everything it uses, so it outlives the call that armed
    // it, and the result stays valid even if the caller has dropped its pointer.
    QTimer::singleShot(DialogPollMs, [=] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (!deadline.hasExpired())
                pollForDialog(result, answer, fill, deadline);
            return;
        }
        // Filled in before the dialog is touched, because closing it can let the code that opened
        // it carry on and destroy it.
        result->answered = true;
        result->className = QString::fromLatin1(dialog->metaObject()->className());
        result->objectName = dialog->objectName();
        if (fill)
            fill(dialog);
        if (!dialog->isVisible())
            return; // fill has closed it itself
        const bool accept = answer == E2eFixture::DialogAnswer::Accept;
        auto *button = dialog->findChild<QAbstractButton *>(accept ? QStringLiteral("okBtn")
                                                                   : QStringLiteral("cancelBtn"));
        if (button)
            button->click();
        else if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}

} // namespace

E2eFixture::E2eFixture(const SimFaults &faults, bool lineEmulation)
{
    setApplicationIdentity();
    if (settingsDir.isValid()) {
        useSettingsIn(settingsDir.path());
    } else {
        fail(QStringLiteral("no directory for the settings"));
    }

    QString error;
    if (sim.open(&error)) {
        // Faults and timing are set before the start, so they already hold for the first exchange.
        sim.setFaults(faults);
        sim.setLineEmulation(lineEmulation);
        sim.start();
    } else {
        fail(QStringLiteral("the virtual target's terminal: ") + error);
    }

    // Kept apart from the value because qgetenv returns an empty array both for an unset variable
    // and for one set to nothing.
    hadPorts = qEnvironmentVariableIsSet(PortsVariable);
    savedPorts = qgetenv(PortsVariable);
    qputenv(PortsVariable, QFile::encodeName(sim.slavePath()));

    tool = std::make_unique<BootldrTool>();
    // Connected once the window exists, so anything it emits while being constructed is not in
    // statusLines.
    connect(tool.get(), &BootldrTool::showMessage, this,
            [this](const QString &text) { statusLines << text; });
    if (QProgressBar *bar = progressBar())
        bar->installEventFilter(this);
    else
        fail(QStringLiteral("the window has no progress bar"));
    if (!indicator())
        fail(QStringLiteral("the window has no connection indicator"));

    tool->show();
    if (!QTest::qWaitForWindowExposed(tool.get()))
        fail(QStringLiteral("the window was not exposed"));

    // Looked up by item data, not by the visible text. An empty path, left by a terminal that did
    // not open, is not searched for and counts as not listed.
    auto *ports = widget<QComboBox>(QStringLiteral("portCombo"));
    const int index = ports && !sim.slavePath().isEmpty() ? ports->findData(sim.slavePath()) : -1;
    if (index < 0)
        fail(QStringLiteral("the target's port %1 is not listed").arg(sim.slavePath()));
    else
        ports->setCurrentIndex(index);
}

E2eFixture::~E2eFixture()
{
    // The window and its link go first: the port is closed while the terminal still exists.
    tool.reset();
    sim.stop();
    if (hadPorts)
        qputenv(PortsVariable, savedPorts);
    else
        qunsetenv(PortsVariable);
}

void E2eFixture::fail(const QString &text)
{
    // Later failures tend to follow from the first: a terminal that cannot open also leaves its
    // port unlisted, and only the terminal's message is kept.
    if (failureText.isEmpty())
        failureText = text;
}

QProgressBar *E2eFixture::progressBar() const
{
    auto *bar = tool->findChild<QStatusBar *>(QStringLiteral("statusbar"));
    return bar ? bar->findChild<QProgressBar *>() : nullptr;
}

SpinImage *E2eFixture::indicator() const
{
    return tool->findChild<SpinImage *>();
}

void E2eFixture::typeInto(const QString &lineEdit, const QString &text) const
{
    auto *edit = widget<QLineEdit>(lineEdit);
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
    // An empty edit has nothing to select, so no Backspace is sent to it. With an empty text the
    // edit is just cleared.
    if (edit->hasSelectedText())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

void E2eFixture::click(const QString &button) const
{
    if (auto *target = widget<QAbstractButton>(button))
        QTest::mouseClick(target, Qt::LeftButton);
}

bool E2eFixture::isProgressLine(const QString &line)
{
    // Rate and remaining time come together or not at all: "烧录 2.0/4.9 KiB" matches, and so does
    // the same line with " · 85.3 KB/s · 剩余 00:12" after it, but not with the rate alone.
    static const QRegularExpression pattern(QStringLiteral(
        "^(烧录|校验|读取|运行) [0-9.]+/[0-9.]+ (B|KiB|MiB)( · [0-9.]+ KB/s · 剩余 [0-9:-]+)?$"));
    return pattern.match(line).hasMatch();
}

bool E2eFixture::isRunningLine(const QString &line)
{
    return line == QStringLiteral("正在连接设备") || line == QStringLiteral("连接成功") ||
           line.startsWith(QStringLiteral("重试 ")) || isProgressLine(line);
}

QString E2eFixture::progressPrefix(const QString &phase, qint64 done, qint64 total)
{
    return RunSummary::phaseWord(phase) + QLatin1Char(' ') + RunSummary::bytesText(done, total);
}

void E2eFixture::clearMessages()
{
    statusLines.clear();
    progressShows = 0;
}

bool E2eFixture::waitForMessage(const QString &text, int count, int timeoutMs)
{
    // Counts whole lines equal to text, including those shown before this call; use
    // clearMessages() first to wait for a new one.
    return QTest::qWaitFor([&] { return statusLines.count(text) >= count; }, timeoutMs);
}

QList<QByteArray> E2eFixture::allRequests() const
{
    QList<QByteArray> frames;
    const QList<SimExchange> all = sim.exchanges();
    for (const SimExchange &exchange : all)
        frames << exchange.request;
    return frames;
}

QList<QByteArray> E2eFixture::requests() const
{
    return withoutBarriers(allRequests());
}

// Counts every exchange, barrier reads included, so count is to be compared with allRequests() and
// not with the shorter requests().
bool E2eFixture::waitForRequests(int count, int timeoutMs)
{
    // The target records from its own thread; keep the window's events going meanwhile.
    return QTest::qWaitFor([&] { return sim.exchanges().size() >= count; }, timeoutMs);
}

namespace
{

// The indicator's own painting on a transparent ground: the window's look and translucency
// play no part, so two indicators showing the same image at the same angle compare equal.
QImage paintedImage(SpinImage *indicator)
{
    // A new QImage has uninitialised pixels and the render below draws no window background, so
    // without the fill two equal paintings could differ.
    QImage image(indicator->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    indicator->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

QImage E2eFixture::indicatorImage() const
{
    SpinImage *shown = indicator();
    return shown ? paintedImage(shown) : QImage();
}

QImage E2eFixture::indicatorImage(const QString &stateImage) const
{
    SpinImage *shown = indicator();
    if (!shown)
        return QImage();
    // Never shown, only painted. It takes the live indicator's size, since images of different
    // sizes never compare equal.
    SpinImage reference;
    reference.resize(shown->size());
    reference.setPixmap(QPixmap::fromImage(QImage(stateImage)));
    reference.setRotation(0);
    return paintedImage(&reference);
}

std::shared_ptr<const E2eFixture::AnsweredDialog>
E2eFixture::answerNextDialog(DialogAnswer answer, std::function<void(QDialog *)> fill,
                             int timeoutMs)
{
    // Shared with the pending poll and returned at once, still unanswered; the poll fills it in
    // later.
    auto result = std::make_shared<AnsweredDialog>();
    pollForDialog(result, answer, fill, QDeadlineTimer(timeoutMs));
    return result;
}

bool E2eFixture::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first for a reason: while the destructor resets tool, the pointer is
    // already null and the bar may still send events, which must not reach progressBar(). The
    // event is only counted and goes on to the bar.
    if (event->type() == QEvent::Show && watched == progressBar())
        ++progressShows;
    return QObject::eventFilter(watched, event);
}
