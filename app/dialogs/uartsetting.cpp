/*
 * Offers the clock source, the baud rate and two modem-line sequences, and lets the dialog be
 * accepted only when both sequences can be parsed. A rate's number and its register code travel as
 * item data of one combo entry, so the two cannot drift apart. Sequences pass through
 * shownSequence on the way into the boxes and typedSequence on the way out, which keeps the
 * translated word for "none" out of the values callers get.
 */
#include "app/dialogs/uartsetting.h"

#include "app/comboaccessible.h"
#include "app/widgetlook.h"
#include "link/linesequence.h"
#include "operations/uartratetable.h"
#include "ui_uartsetting.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

constexpr int RateRole = Qt::UserRole;         // bits per second, unsigned
constexpr int RateCodeRole = Qt::UserRole + 1; // code of the setting word, unsigned

namespace
{

// The preset that drives no line, by its name in the settings and on bootldr's command line.
const QString NonePreset = QStringLiteral("none");

} // namespace

UartSetting::UartSetting(int baud, QWidget *parent) : QDialog(parent), ui(new Ui::UartSetting)
{
    ui->setupUi(this);
    for (const UartRate &rate : UartRateTable) {
        ui->baudCombo->addItem(QString::number(rate.baud));
        const int i = ui->baudCombo->count() - 1;
        // The rate and its code sit under separate roles, because selectedBaud needs one and
        // uartSettingWord the other.
        ui->baudCombo->setItemData(i, static_cast<uint>(rate.baud), RateRole);
        ui->baudCombo->setItemData(i, static_cast<uint>(rate.code), RateCodeRole);
    }
    // The search compares the shown digits. With no match findText gives -1, and the index is left
    // at the first entry, which the combo box selected when it was added.
    const int proposed = ui->baudCombo->findText(QString::number(baud));
    if (proposed >= 0)
        ui->baudCombo->setCurrentIndex(proposed);
    // The modem lines: presets to choose, or steps typed in. The preset that drives nothing is
    // shown in the window's language.
    auto lineCombo = [this](const QString &name) {
        auto *combo = new QComboBox(this);
        combo->setEditable(true);
        // The presets come from the same class that later parses the text; only the one named
        // "none" is shown under another word, which typedSequence turns back.
        for (const QString &preset : LineSequence::presetNames())
            combo->addItem(preset == NonePreset ? noneText() : preset);
        combo->setAccessibleName(name);
        combo->setToolTip(tr("预设，或步骤如 dtr=1,rts=1,wait=100,rts=0,wait=50,dtr=0"
                             "（1 为有效，wait 以毫秒计）"));
        return combo;
    };
    beforeCombo = lineCombo(tr("连接前的复位"));
    beforeCombo->setObjectName(QStringLiteral("linesBeforeCombo"));
    afterCombo = lineCombo(tr("运行后的复位"));
    afterCombo->setObjectName(QStringLiteral("linesAfterCombo"));
    // One column of labels and one of boxes, all with the same left edge.
    QFormLayout *form = ui->formLayout;
    form->addRow(tr("连接前（DTR/RTS）："), beforeCombo);
    form->addRow(tr("运行后（DTR/RTS）："), afterCombo);
    for (QComboBox *box : {ui->clkCombo, ui->baudCombo, beforeCombo, afterCombo})
        box->setSizePolicy(QSizePolicy::Expanding, box->sizePolicy().verticalPolicy());
    linesError = new QLabel(this);
    linesError->setObjectName(QStringLiteral("linesError"));
    linesError->setWordWrap(true);
    linesError->hide();
    form->addRow(linesError);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->okBtn->setProperty("primary", true);
    ui->cancelBtn->setProperty("secondary", true);
    styleComboPopups(this);
    // Assistive tools name every box by what it is, never by the value it holds.
    for (QComboBox *box : {ui->clkCombo, ui->baudCombo, beforeCombo, afterCombo})
        ComboAccessible::attach(box);
    connect(ui->okBtn, &QPushButton::clicked, this, &UartSetting::acceptIfValid);
    connect(ui->cancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

UartSetting::~UartSetting() = default;

int UartSetting::selectedBaud() const
{
    return ui->baudCombo->currentData(RateRole).toInt();
}

quint32 UartSetting::uartSettingWord() const
{
    // The index of the clock entry is passed as it is, so the order of the entries in the form
    // carries meaning. The leading :: reaches the free function, which this method's own name
    // would otherwise hide.
    return ::uartSettingWord(ui->clkCombo->currentIndex(),
                             ui->baudCombo->currentData(RateCodeRole).toUInt());
}

QString UartSetting::noneText()
{
    return tr("无");
}

// Empty text and "none" in any letter case both show as the translated word; everything else is
// only trimmed. An empty sequence thus comes back from typedSequence as "none".
QString UartSetting::shownSequence(const QString &sequence)
{
    const QString trimmed = sequence.trimmed();
    return trimmed.isEmpty() || trimmed.compare(NonePreset, Qt::CaseInsensitive) == 0 ? noneText()
                                                                                      : trimmed;
}

// The reverse of shownSequence. A box the user has emptied gives an empty string here, not "none".
QString UartSetting::typedSequence(const QString &shown)
{
    const QString trimmed = shown.trimmed();
    return trimmed == noneText() ? NonePreset : trimmed;
}

void UartSetting::setLineSequences(const QString &before, const QString &after)
{
    // The boxes are editable, so a sequence of steps that matches no preset is shown as well.
    beforeCombo->setCurrentText(shownSequence(before));
    afterCombo->setCurrentText(shownSequence(after));
}

QString UartSetting::linesBefore() const
{
    return typedSequence(beforeCombo->currentText());
}

QString UartSetting::linesAfter() const
{
    return typedSequence(afterCombo->currentText());
}

// Checks the sequences in the order they are used and stops at the first that does not parse. The
// rejected token is named, its box gets the focus and the dialog stays open; accept() is reached
// only after both pass.
void UartSetting::acceptIfValid()
{
    for (QComboBox *combo : {beforeCombo, afterCombo}) {
        QString token;
        // Parses the converted text, as the translated word on the screen is not a preset name.
        if (!LineSequence::parse(typedSequence(combo->currentText()), &token)) {
            linesError->setText(tr("“%1”不是步骤（dtr=0|1、rts=0|1、wait=毫秒）或预设").arg(token));
            linesError->show();
            combo->setFocus();
            return;
        }
    }
    accept();
}
