#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui
{
class MemView;
}

class MemViewTools;

// The modeless memory viewer: asks its owner for a read, shows the bytes as hexadecimal digits
// with their addresses and characters beside them, finds, compares and goes to addresses in them
// (MemViewTools), and saves the bytes that its text encodes to a file. Escape closes it.
class MemView : public QWidget
{
    Q_OBJECT

public:
    // Asks for a file name to save to; empty when the user cancels.
    using SaveFileDialog = std::function<QString(QWidget *parent, const QString &caption,
                                                 const QString &startPath, const QString &filter)>;

    // Defaults to the platform's save-file dialog; tests put their own function here.
    static SaveFileDialog saveFileDialog;

    explicit MemView(quint32 address, QWidget *parent = nullptr);
    ~MemView() override;

    // Sets the start address of the next read; the length and the text stay.
    void setAddress(quint32 address);
    // Whether the read button may start a read (not while another run is active).
    void setReadEnabled(bool enabled);

signals:
    void view(uint32_t address, uint16_t words);

public slots:
    void onMemReady(const QByteArray &bytes);

private slots:
    void on_readBtn_clicked();
    void on_saveBtn_clicked();

private:
    QString proposedSavePath() const;

    std::unique_ptr<Ui::MemView> ui;
    MemViewTools *tools = nullptr;
    // Where the bytes of the next answer start: the address of the last read asked for.
    quint32 readAddress = 0;
};
