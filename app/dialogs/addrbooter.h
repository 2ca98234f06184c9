#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class AddrBooter;
}

// Modal dialog that confirms or changes the address at which the target starts its program.
class AddrBooter : public QDialog
{
    Q_OBJECT

public:
    AddrBooter(int address, QWidget *parent = nullptr);
    ~AddrBooter() override;

    quint32 address() const;

private:
    std::unique_ptr<Ui::AddrBooter> ui;
};
