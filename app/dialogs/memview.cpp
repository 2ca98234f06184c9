#include "app/dialogs/memview.h"

#include "app/dialogs/memviewtools.h"
#include "app/widgetlook.h"
#include "operations/hextext.h"
#include "operations/outputfile.h"
#include "protocol/commands.h"
#include "ui_memview.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>

MemView::SaveFileDialog MemView::saveFileDialog =
    [](QWidget *parent, const QString &caption, const QString &startPath, const QString &filter) {
        return QFileDialog::getSaveFileName(parent, caption, startPath, filter);
    };

MemView::MemView(quint32 address, QWidget *parent)
    : QWidget(parent), ui(new Ui::MemView), readAddress(address)
{
    // The signal's argument types by the names it declares them with, for queued connections and
    // anything else that looks them up by name.
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    ui->setupUi(this);
    // A separate top-level window of its owner, with a close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setAddress(address);
    ui->readBtn->setProperty("secondary", true);
    // Every address and every length fits, with whatever font stands in for the style sheet's,
    // and the row still fits the window's width.
    // A longer read could not be answered: its answer's length would not fit 16 bits.
    ui->lenSpin->setMaximum(MaxMemoryReadWords);
    fitSpinBoxWidth(ui->addrSpin);
    fitSpinBoxWidth(ui->lenSpin);
    // The tools under the read row, their messages under the text.
    tools = new MemViewTools(ui->memText, this);
    ui->verticalLayout->insertWidget(1, tools);
    ui->verticalLayout->addWidget(tools->messageLabel());
    connect(tools, &MemViewTools::addressForRead, this, &MemView::setAddress);
    // Escape closes the tools' input row first, then the viewer.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        if (!tools->closeBar())
            close();
    });
}

MemView::~MemView() = default;

void MemView::setAddress(quint32 address)
{
    ui->addrSpin->setValue(static_cast<int>(address));
}

void MemView::setReadEnabled(bool enabled)
{
    ui->readBtn->setEnabled(enabled);
}

void MemView::onMemReady(const QByteArray &bytes)
{
    ui->memText->showBytes(bytes, readAddress);
}

void MemView::on_readBtn_clicked()
{
    readAddress = static_cast<quint32>(ui->addrSpin->value());
    emit view(static_cast<uint32_t>(ui->addrSpin->value()),
              static_cast<uint16_t>(ui->lenSpin->value()));
}

void MemView::on_saveBtn_clicked()
{
    ui->memText->finishFilling();
    const QString text = ui->memText->toPlainText();
    if (text.isEmpty())
        return;
    const QByteArray bytes = decodeHexText(text);

    const QString name =
        saveFileDialog(this, QString(), proposedSavePath(), QStringLiteral("*.bin"));
    if (name.isEmpty())
        return;
    // A regular file is written beside itself and put in place whole; a device or a pipe is
    // written into, never replaced, and every byte is checked (a full disk is an error).
    OutputFile file(name);
    if (file.open() && file.write(bytes))
        return;
    const QString reason = file.errorString();
    QMessageBox::warning(this, tr("保存失败"),
                         tr("无法保存 %1：%2").arg(QDir::toNativeSeparators(name), reason));
}

// The folder of the image file chosen last, and the start address as the file name.
QString MemView::proposedSavePath() const
{
    const QString browsePath = QSettings().value(QStringLiteral("BrowsePath")).toString();
    QDir dir = browsePath.isEmpty() ? QDir::current() : QDir(browsePath);
    if (!browsePath.isEmpty())
        dir.cdUp(); // stays on the path itself when its parent does not exist
    const QString name = QString::number(static_cast<quint32>(ui->addrSpin->value()), 16);
    return dir.absoluteFilePath(name);
}
