#pragma once

#include "app/dialogs/hexgutter.h"

#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QVector>

// The memory viewer's text: the bytes as hexadecimal digits, as many a line as its width holds (a
// multiple of 4, so that nothing wraps), the address of each line in a gutter on the left and its
// printable characters in a gutter on the right. The gutters are painted beside the text, not part
// of it: the user edits digits alone. A large block goes in in slices over several passes of the
// event loop, so that the window never stalls.
class HexTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int MinLineBytes = 4;  // and every line holds a multiple of it
    static constexpr int GutterPadding = 6; // px either side of a gutter's text
    static constexpr int SliceBudgetMs = 4; // GUI-thread time of one pass of the filling
    static constexpr int CursorWidth = 2;   // px the text cursor takes at the end of a line

    explicit HexTextEdit(QWidget *parent = nullptr);

    // Replaces the text with bytes, the first of them at address.
    void showBytes(const QByteArray &bytes, quint32 address);
    // Puts what is still to come into the text now.
    void finishFilling();
    // Part of the text is still to come (or to be laid out again).
    bool isFilling() const;

    // Bytes a full line holds at the present width.
    int lineBytes() const { return bytesPerLine; }
    // What the gutters show beside a line (a block) of the text as it stands: the address of its
    // first byte (counting the digits before it) and the characters of its bytes.
    quint64 lineAddress(int line);
    QString lineCharacters(int line) const;

    int gutterWidth(HexGutter::Side side) const;
    void paintGutter(HexGutter *gutter, QPaintEvent *event);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Bytes a line, gutters and margins for the present width and font; the text is laid out
    // again (reflow) when the bytes a line change.
    void updateLayout();
    void reflow();
    void fillSlice();
    bool slicesLeft() const { return fillAt < filling.size(); }
    // Shows scrollLine at the top once the filling has put it in.
    void scrollWhenFilled();
    void onContentsChange(int position);
    // Hexadecimal digits in the blocks before block.
    int digitsBefore(int block);
    // Width of a line of count bytes, with the widest digit.
    int lineWidth(int count) const;

    HexGutter *addressGutter = nullptr;
    HexGutter *characterGutter = nullptr;
    QTimer *fillTimer = nullptr;
    QTimer *reflowTimer = nullptr;
    QByteArray filling; // the block being put in, and how far it is
    int fillAt = 0;
    quint32 baseAddress = 0;
    int bytesPerLine = 16;
    int scrollLine = -1; // the line to show at the top once it is in; -1: none
    // digitCounts[i]: digits before block i, valid for the first validCounts blocks.
    QVector<int> digitCounts;
    int validCounts = 0;
};
