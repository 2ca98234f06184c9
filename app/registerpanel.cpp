/*
 * Turns the form's register fields into request frames and shows a value that was read. Nothing is
 * sent from here: the caller gets the frame, or nothing when a field does not parse. The address
 * field follows the memory type until the user edits it.
 */
#include "app/registerpanel.h"

#include "ui_bootldrtool.h"

#include "operations/numberparser.h"
#include "protocol/commands.h"
#include "protocol/requests.h"

#include <QLineEdit>
#include <QSpinBox>

namespace
{

QString baseAddressText(quint8 type)
{
    return QStringLiteral("0x") + QString::number(memoryBaseAddress(type), 16);
}

} // namespace

RegisterPanel::RegisterPanel(Ui::BootldrTool *form, quint8 memoryType, QObject *parent)
    : QObject(parent), ui(form)
{
    ui->regAddrEdit->setText(baseAddressText(memoryType));
    // Once the user types an address, switching the memory type no longer overwrites it.
    connect(
        ui->regAddrEdit, &QLineEdit::textEdited, this, [this] { addressAutoFill = false; },
        Qt::DirectConnection);
    // The bit field stays ordered: LSB never above MSB.
    connect(ui->msbSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { ui->lsbSpin->setMaximum(v); });
    // The two limits mirror each other: with MSB at 15 the LSB goes up to 15 at most, and with LSB
    // at 8 the MSB goes down to 8 at least.
    connect(ui->lsbSpin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { ui->msbSpin->setMinimum(v); });
}

std::optional<Frame> RegisterPanel::request(bool read)
{
    bool ok = false;
    const quint32 address = parseNumber(ui->regAddrEdit->text(), &ok);
    if (!ok) {
        emit showMessage(tr("请检查地址是否合法"));
        return std::nullopt;
    }
    const quint8 msb = quint8(ui->msbSpin->value());
    const quint8 lsb = quint8(ui->lsbSpin->value());
    if (read)
        return registerReadRequest(address, msb, lsb);
    // Parsed only for a write, so a read works with an empty or invalid value field.
    const quint32 value = parseNumber(ui->regValEdit->text(), &ok);
    if (!ok) {
        emit showMessage(tr("请检查当前值是否合法"));
        return std::nullopt;
    }
    return registerWriteRequest(address, value, msb, lsb);
}

void RegisterPanel::showValue(quint32 value)
{
    // Only the digits are put in upper case, not the prefix: 31 is shown as 0x1F.
    ui->regValEdit->setText(QStringLiteral("0x") + QString::number(value, 16).toUpper());
}

void RegisterPanel::followMemoryType(quint8 type)
{
    // setText() does not emit textEdited, so filling the field here leaves the automatic filling
    // on.
    if (addressAutoFill && type != NoMemoryType)
        ui->regAddrEdit->setText(baseAddressText(type));
}
