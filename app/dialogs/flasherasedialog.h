#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class FlashEraseDialog;
}

// Modal dialog that picks a start address and a number of blocks to erase, keeping the count
// within the blocks between the address and the end of the Flash area.
class FlashEraseDialog : public QDialog
{
    Q_OBJECT

public:
    FlashEraseDialog(QWidget *parent, quint32 baseAddress, quint16 blockTotal);
    ~FlashEraseDialog() override;

    quint32 address() const;
    int blockCount() const;

    // Confirms only while the address leaves at least one block of the area.
    void accept() override;

private:
    void limitBlocks(int address);

    std::unique_ptr<Ui::FlashEraseDialog> ui;
    quint32 baseAddress; // lowest address offered
    quint16 blockTotal;  // blocks of the area, each FlashBlockSize bytes
};
