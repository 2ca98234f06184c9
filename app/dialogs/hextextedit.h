#pragma once

#include "app/dialogs/hexgutter.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>
#include <QVector>

// The memory viewer's text: the bytes as hexadecimal digits, 8, 16 or 32 a line (as many as its
// width holds, or as chosen), the address of each line in a gutter on the left and its printable
// characters in a gutter on the right. The gutters are painted beside the text, not part of it:
// the user edits digits alone, and the addresses follow every edit at once. A large block goes in
// in slices over several passes of the event loop, and the block it replaces is put aside whole
// and freed later, so that the window never stalls.
class HexTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int LineByteChoices[] = {8, 16, 32}; // bytes a line, the fewest first
    static constexpr int GutterPadding = 6;               // px either side of a gutter's text
    static constexpr int SliceBudgetMs = 4; // GUI-thread time of one pass of the filling
    static constexpr int CursorWidth = 2;   // px the text cursor takes at the end of a line

    explicit HexTextEdit(QWidget *parent = nullptr);

    // Replaces the text with bytes, the first of them at address.
    void showBytes(const QByteArray &bytes, quint32 address);
    // Puts what is still to come into the text now.
    void finishFilling();
    // Part of the text is still to come (or to be laid out again).
    bool isFilling() const;

    // Bytes a full line holds at the present width (or as chosen).
    int lineBytes() const { return bytesPerLine; }
    // 8, 16 or 32 bytes a line whatever the width; 0: as many as the width holds.
    void setLineBytesChoice(int bytes);
    int lineBytesChoice() const { return chosenLineBytes; }

    // The address of the first byte and the bytes the text encodes now (once it is all in).
    quint32 address() const { return baseAddress; }
    QByteArray shownBytes();
    // The byte at a text position (its offset from the first; the number of bytes past the
    // last one).
    int byteAt(int position);
    // Selects count bytes from offset and scrolls them into view.
    void selectBytes(int offset, int count);
    // Marks runs of bytes (offset, length) with a background; replaces the marks before.
    void markBytes(const QList<QPair<int, int>> &runs);
    void clearMarks();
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
    // Puts bytes in from the start, over several passes; the marks stay.
    void fill(const QByteArray &bytes, quint32 address);
    void fillSlice();
    bool slicesLeft() const { return fillAt < filling.size(); }
    // Shows scrollLine at the top once the filling has put it in.
    void scrollWhenFilled();
    void onContentsChange(int position);
    // Hexadecimal digits in the blocks before block.
    int digitsBefore(int block);
    // Width of a line of count bytes, with the widest digit.
    int lineWidth(int count) const;
    // The text position of a byte's first digit (or the end of the text past the last byte).
    int textPosition(int byteOffset);
    // An empty document in place of the one shown, which is freed on a later pass.
    void replaceDocument();
    // Shows a new empty document of this edit's own; returns the one it replaces.
    QTextDocument *useFreshDocument();

    HexGutter *addressGutter = nullptr;
    HexGutter *characterGutter = nullptr;
    QTimer *fillTimer = nullptr;
    QTimer *reflowTimer = nullptr;
    QByteArray filling; // the block being put in, and how far it is
    int fillAt = 0;
    quint32 baseAddress = 0;
    int bytesPerLine = 16;
    int chosenLineBytes = 0;
    int scrollLine = -1; // the line to show at the top once it is in; -1: none
    // digitCounts[i]: digits before block i, valid for the first validCounts blocks.
    QVector<int> digitCounts;
    int validCounts = 0;
    QList<QPair<int, int>> markedRuns; // bytes marked (offset, length)
    bool freshText = false;            // the filling is of a new block, not a new layout
};
