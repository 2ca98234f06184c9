#include "app/dialogs/hextextedit.h"

#include "operations/hextext.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace
{

constexpr int SliceLines = 32; // lines put in at a time, between looks at the clock
const QColor GutterBackground("#f4f4f4");
const QColor GutterText("#808080");
const QColor MarkBackground("#ffd0d8"); // bytes that differ from a file's

bool isHexDigit(QChar c)
{
    const auto u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

int hexDigits(const QString &text)
{
    return int(std::count_if(text.begin(), text.end(), isHexDigit));
}

} // namespace

HexTextEdit::HexTextEdit(QWidget *parent)
    : QPlainTextEdit(parent), addressGutter(new HexGutter(this, HexGutter::Side::Address)),
      characterGutter(new HexGutter(this, HexGutter::Side::Characters)),
      fillTimer(new QTimer(this)), reflowTimer(new QTimer(this))
{
    // Fixed width where no style sheet names a font; the window's names one for this text.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Always there, so that showing it never changes the bytes a line.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    fillTimer->setSingleShot(true);
    connect(fillTimer, &QTimer::timeout, this, &HexTextEdit::fillSlice);
    reflowTimer->setSingleShot(true);
    connect(reflowTimer, &QTimer::timeout, this, &HexTextEdit::reflow);
    // A document of its own from the start: the one the edit made would be freed at once when
    // the first full text is replaced.
    useFreshDocument();
    // The gutters follow the text as it scrolls.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        for (HexGutter *gutter : {addressGutter, characterGutter}) {
            if (dy != 0)
                gutter->scroll(0, dy);
            else
                gutter->update(0, rect.y(), gutter->width(), rect.height());
        }
    });
    updateLayout();
}

void HexTextEdit::showBytes(const QByteArray &bytes, quint32 address)
{
    markedRuns.clear();
    freshText = true;
    fill(bytes, address);
}

void HexTextEdit::fill(const QByteArray &bytes, quint32 address)
{
    reflowTimer->stop();
    scrollLine = -1;
    baseAddress = address;
    filling = bytes;
    fillAt = 0;
    validCounts = 0;
    setReadOnly(true);
    setExtraSelections({});
    replaceDocument();
    // Nothing of the filling is undone; the user's edits afterwards are.
    document()->setUndoRedoEnabled(false);
    fillSlice();
}

QTextDocument *HexTextEdit::useFreshDocument()
{
    QTextDocument *old = document();
    auto *fresh = new QTextDocument(this);
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
    fresh->setDefaultFont(old->defaultFont());
    fresh->setDocumentMargin(old->documentMargin());
    setDocument(fresh);
    connect(fresh, &QTextDocument::contentsChange, this,
            [this](int position, int, int) { onContentsChange(position); });
    return old;
}

void HexTextEdit::replaceDocument()
{
    if (document()->isEmpty())
        return;
    // Emptying a full document is one change of its whole text, which assistive tools are told
    // of at once; a fresh one takes its place instead, and the old one goes on a later pass,
    // unseen.
    QTextDocument *old = useFreshDocument();
    old->disconnect(this);
    old->deleteLater();
}

void HexTextEdit::setLineBytesChoice(int bytes)
{
    chosenLineBytes = bytes;
    updateLayout();
}

QByteArray HexTextEdit::shownBytes()
{
    finishFilling();
    return decodeHexText(toPlainText());
}

int HexTextEdit::byteAt(int position)
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return 0;
    const QString before = block.text().left(position - block.position());
    return (digitsBefore(block.blockNumber()) + hexDigits(before)) / 2;
}

int HexTextEdit::textPosition(int byteOffset)
{
    const int digit = byteOffset * 2;
    const int blocks = document()->blockCount();
    // The last block whose first digit is at or before this one.
    int low = 0;
    int high = blocks - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (digitsBefore(middle) <= digit)
            low = middle;
        else
            high = middle - 1;
    }
    const QTextBlock block = document()->findBlockByNumber(low);
    int left = digit - digitsBefore(low);
    const QString text = block.text();
    for (int i = 0; i < text.size(); ++i) {
        if (!isHexDigit(text.at(i)))
            continue;
        if (left == 0)
            return block.position() + i;
        --left;
    }
    return block.position() + int(text.size());
}

void HexTextEdit::selectBytes(int offset, int count)
{
    finishFilling();
    QTextCursor cursor(document());
    cursor.setPosition(textPosition(offset));
    // Up to the last digit of the last byte.
    cursor.setPosition(textPosition(offset + count - 1) + 2, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void HexTextEdit::markBytes(const QList<QPair<int, int>> &runs)
{
    markedRuns = runs;
    if (isFilling())
        return; // put on once the text is in

    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(runs.size());
    for (const QPair<int, int> &run : runs) {
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(MarkBackground);
        mark.cursor = QTextCursor(document());
        mark.cursor.setPosition(textPosition(run.first));
        mark.cursor.setPosition(textPosition(run.first + run.second - 1) + 2,
                                QTextCursor::KeepAnchor);
        marks << mark;
    }
    setExtraSelections(marks);
}

void HexTextEdit::clearMarks()
{
    markedRuns.clear();
    setExtraSelections({});
}

bool HexTextEdit::isFilling() const
{
    return slicesLeft() || reflowTimer->isActive();
}

void HexTextEdit::finishFilling()
{
    if (reflowTimer->isActive())
        reflow();
    while (slicesLeft())
        fillSlice();
}

void HexTextEdit::fillSlice()
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    const int sliceBytes = SliceLines * bytesPerLine;
    while (slicesLeft()) {
        const int count = qMin(sliceBytes, filling.size() - fillAt);
        QString text = encodeHexText(filling.mid(fillAt, count), bytesPerLine);
        if (fillAt > 0)
            text.prepend(QLatin1Char('\n'));
        end.insertText(text);
        fillAt += count;
        if (clock.elapsed() >= SliceBudgetMs)
            break;
    }
    scrollWhenFilled();
    if (slicesLeft()) {
        fillTimer->start(0);
        return;
    }
    fillTimer->stop();
    filling.clear();
    fillAt = 0;
    setReadOnly(false);
    document()->setUndoRedoEnabled(true);
    // A new block is read from its start: the text cursor, carried along by the filling, goes
    // back to its first byte.
    if (freshText && textCursor().atEnd())
        setTextCursor(QTextCursor(document()));
    freshText = false;
    // Marks made before the text was laid out again.
    if (!markedRuns.isEmpty())
        markBytes(markedRuns);
}

void HexTextEdit::onContentsChange(int position)
{
    const int block = document()->findBlock(position).blockNumber();
    validCounts = qMin(validCounts, qMax(0, block) + 1);
    // Every line below may start at another address now, and the changed one shows other
    // characters.
    addressGutter->update();
    characterGutter->update();
}

int HexTextEdit::digitsBefore(int block)
{
    if (block < validCounts)
        return digitCounts.at(block);
    if (digitCounts.size() < block + 1)
        digitCounts.resize(block + 1);
    if (validCounts == 0) {
        digitCounts[0] = 0;
        validCounts = 1;
    }
    QTextBlock b = document()->findBlockByNumber(validCounts - 1);
    while (validCounts <= block && b.isValid()) {
        digitCounts[validCounts] = digitCounts.at(validCounts - 1) + hexDigits(b.text());
        ++validCounts;
        b = b.next();
    }
    return digitCounts.at(qMin(block, validCounts - 1));
}

quint64 HexTextEdit::lineAddress(int line)
{
    return quint64(baseAddress) + quint64(digitsBefore(line) / 2);
}

QString HexTextEdit::lineCharacters(int line) const
{
    const QString text = document()->findBlockByNumber(line).text();
    QString digits;
    for (const QChar c : text)
        if (isHexDigit(c))
            digits += c;
    digits.truncate(digits.size() & ~1); // a lone last digit makes no byte yet
    return printableText(QByteArray::fromHex(digits.toLatin1()));
}

int HexTextEdit::lineWidth(int count) const
{
    QChar widest = QLatin1Char('0');
    for (const char c : QByteArray("0123456789ABCDEF"))
        if (fontMetrics().horizontalAdvance(QLatin1Char(c)) >
            fontMetrics().horizontalAdvance(widest))
            widest = QLatin1Char(c);
    const QString byte = QString(2, widest);
    QString line = byte;
    for (int i = 1; i < count; ++i)
        line += QLatin1Char(' ') + byte;
    return fontMetrics().horizontalAdvance(line);
}

int HexTextEdit::gutterWidth(HexGutter::Side side) const
{
    const QString sample = side == HexGutter::Side::Address
                               ? QStringLiteral("DDDDDDDD")
                               : QString(bytesPerLine, QLatin1Char('W'));
    return fontMetrics().horizontalAdvance(sample) + 2 * GutterPadding;
}

void HexTextEdit::updateLayout()
{
    // Between the left gutter and the scroll bar: the text, as wide as its lines, then the
    // right gutter, at least as wide as their characters.
    const int textMargins = 2 * int(document()->documentMargin()) + CursorWidth;
    const int left = gutterWidth(HexGutter::Side::Address);
    const int available =
        contentsRect().width() - left - verticalScrollBar()->sizeHint().width() - textMargins;
    const auto fits = [&](int count) {
        return lineWidth(count) +
                   fontMetrics().horizontalAdvance(QString(count, QLatin1Char('W'))) +
                   2 * GutterPadding <=
               available;
    };
    int count = chosenLineBytes;
    if (count <= 0) {
        count = LineByteChoices[0];
        for (const int choice : LineByteChoices)
            if (fits(choice))
                count = choice;
    }
    const bool changed = count != bytesPerLine;
    bytesPerLine = count;
    const int right =
        qMax(gutterWidth(HexGutter::Side::Characters), available - lineWidth(bytesPerLine));
    setViewportMargins(left, 0, right, 0);
    const QRect view = viewport()->geometry();
    addressGutter->setGeometry(QRect(contentsRect().left(), view.top(), left, view.height()));
    characterGutter->setGeometry(QRect(view.right() + 1, view.top(), right, view.height()));
    if (!changed)
        return;
    // Laid out again from the next pass of the event loop on: a resize stays quick.
    if (!document()->isEmpty() || slicesLeft())
        reflowTimer->start(0);
}

void HexTextEdit::reflow()
{
    // From the bytes the text holds (what a save would write), keeping the first line in view
    // in view.
    reflowTimer->stop();
    const int firstByte = digitsBefore(firstVisibleBlock().blockNumber()) / 2;
    const QByteArray bytes = slicesLeft() ? filling : decodeHexText(toPlainText());
    freshText = false;
    fill(bytes, baseAddress);
    scrollLine = firstByte / bytesPerLine;
    scrollWhenFilled();
}

void HexTextEdit::scrollWhenFilled()
{
    if (scrollLine < 0 || (slicesLeft() && document()->blockCount() <= scrollLine))
        return;
    verticalScrollBar()->setValue(scrollLine);
    scrollLine = -1;
}

void HexTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateLayout();
}

void HexTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateLayout();
}

void HexTextEdit::paintGutter(HexGutter *gutter, QPaintEvent *event)
{
    QPainter painter(gutter);
    painter.fillRect(event->rect(), GutterBackground);
    painter.setFont(font());
    painter.setPen(GutterText);
    const bool addresses = gutter->side() == HexGutter::Side::Address;
    const int lineHeight = fontMetrics().height();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= event->rect().top()) {
            const QString text = addresses ? hexAddressText(lineAddress(block.blockNumber()))
                                           : lineCharacters(block.blockNumber());
            painter.drawText(
                QRectF(GutterPadding, top, gutter->width() - 2 * GutterPadding, lineHeight),
                Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        top += height;
        block = block.next();
    }
}
