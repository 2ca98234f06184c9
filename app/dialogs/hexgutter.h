#pragma once

#include <QWidget>

class HexTextEdit;

// A margin of the memory viewer's text with something painted beside each line: the line's
// address on the left, its printable characters on the right. It holds no text of its own; the
// text edit paints it.
class HexGutter : public QWidget
{
    Q_OBJECT

public:
    enum class Side { Address, Characters };

    HexGutter(HexTextEdit *edit, Side side);

    Side side() const { return gutterSide; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HexTextEdit *edit = nullptr;
    Side gutterSide;
};
