/*
 * Carries out go-to, find and compare on the block of bytes that the text widget shows, without
 * reading any target memory itself. Go-to and find share one input row, and the finding flag
 * decides what Enter and the row's right-hand button do with its content. Each operation takes the
 * block afresh with shownBytes(), works on offsets from its start and adds text->address() only to
 * name a place to the user. Outcomes go through say() to a single message label. A hit is also
 * selected in the text, and that selection is where the following search starts.
 */
#include "app/dialogs/memviewtools.h"

#include "app/dialogs/hextextedit.h"
#include "operations/bytecomparison.h"
#include "operations/bytesearch.h"
#include "operations/hextext.h"
#include "operations/numberparser.h"
#include "operations/regularfile.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

// The empty string that getOpenFileName returns on cancel is what makes askAndCompare do nothing.
MemViewTools::OpenFileDialog MemViewTools::openFileDialog =
    [](QWidget *parent, const QString &caption, const QString &startPath) {
        return QFileDialog::getOpenFileName(parent, caption, startPath,
                                            QStringLiteral("Bin(*.bin);;All Files(*)"));
    };

namespace
{

// Addresses from 0x80000000 up can be looked for in the bytes shown, but goTo does not offer them
// for the next read.
constexpr int MaxReadAddress = 0x7FFFFFFF; // the read row's spin box is a signed 32-bit one
constexpr int ComboArrowRoom = 40;         // px of a combo box beside its text: margins, arrow

// The cast to quint8 keeps a byte of 0x80 or more from being taken as a negative number where char
// is signed. Padding gives two digits in every case: 0x0A becomes "a", then "0a", then "0A".
QString hexByte(char byte)
{
    return QString::number(quint8(byte), 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

} // namespace

// The initialisers run in the order the members are declared in the class, so bar has to stay
// declared before the widgets that take it as their parent. The message label gets no parent here;
// it takes one when a layout elsewhere adopts it through messageLabel().
MemViewTools::MemViewTools(HexTextEdit *text, QWidget *parent)
    : QWidget(parent), text(text), bar(new QWidget(this)), barLabel(new QLabel(bar)),
      barEdit(new QLineEdit(bar)), modeCombo(new QComboBox(bar)), previousBtn(new QPushButton(bar)),
      nextBtn(new QPushButton(bar)), lineCombo(new QComboBox(this)), message(new QLabel)
{
    setObjectName(QStringLiteral("memTools"));
    auto *gotoBtn = new QPushButton(tr("转到…"), this);
    gotoBtn->setObjectName(QStringLiteral("gotoBtn"));
    gotoBtn->setToolTip(tr("转到地址（Ctrl+G）"));
    auto *findBtn = new QPushButton(tr("查找…"), this);
    findBtn->setObjectName(QStringLiteral("findBtn"));
    findBtn->setToolTip(tr("查找字节或文本（Ctrl+F；下一个 F3，上一个 Shift+F3）"));
    auto *compareBtn = new QPushButton(tr("比较…"), this);
    compareBtn->setObjectName(QStringLiteral("compareBtn"));
    compareBtn->setToolTip(tr("与文件逐字节比较，标出不同的字节"));
    for (QPushButton *button : {gotoBtn, findBtn, compareBtn})
        button->setProperty("small", true);
    connect(gotoBtn, &QPushButton::clicked, this, &MemViewTools::showGoTo);
    connect(findBtn, &QPushButton::clicked, this, &MemViewTools::showFind);
    connect(compareBtn, &QPushButton::clicked, this, &MemViewTools::askAndCompare);

    auto *lineLabel = new QLabel(tr("每行："), this);
    lineCombo->setObjectName(QStringLiteral("lineCombo"));
    lineCombo->setAccessibleName(tr("每行字节数"));
    // The item data, not the shown text, is what reaches setLineBytesChoice; 0 stands for the
    // automatic choice.
    lineCombo->addItem(tr("自动"), 0);
    for (const int bytes : HexTextEdit::LineByteChoices)
        lineCombo->addItem(tr("%1 字节").arg(bytes), bytes);
    lineLabel->setBuddy(lineCombo);
    // The activated signal comes only from a choice by the user, not from setting the index in
    // code. Inside the lambda, this->text is needed because plain text would name the
    // constructor's parameter, which is not captured.
    connect(lineCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this] { this->text->setLineBytesChoice(lineCombo->currentData().toInt()); });

    // The input row: an address to go to, or bytes to find.
    bar->setObjectName(QStringLiteral("memToolBar"));
    barEdit->setObjectName(QStringLiteral("toolEdit"));
    modeCombo->setObjectName(QStringLiteral("findModeCombo"));
    modeCombo->setAccessibleName(tr("查找内容"));
    modeCombo->addItem(tr("十六进制"));
    modeCombo->addItem(tr("文本"));
    // Room for the longest entry beside the style sheet's arrow.
    const QFontMetrics metrics(modeCombo->font());
    // The wider of the two entries decides, so switching between them never needs more room:
    // entries of 56 and 28 px give 56 + 40 = 96 px.
    modeCombo->setMinimumWidth(qMax(metrics.horizontalAdvance(modeCombo->itemText(0)),
                                    metrics.horizontalAdvance(modeCombo->itemText(1))) +
                               ComboArrowRoom);
    previousBtn->setObjectName(QStringLiteral("findPreviousBtn"));
    previousBtn->setText(tr("上一个"));
    nextBtn->setObjectName(QStringLiteral("findNextBtn"));
    auto *closeBtn = new QPushButton(tr("关闭"), bar);
    closeBtn->setObjectName(QStringLiteral("toolCloseBtn"));
    for (QPushButton *button : {previousBtn, nextBtn, closeBtn})
        button->setProperty("small", true);
    barLabel->setBuddy(barEdit);
    connect(previousBtn, &QPushButton::clicked, this, [this] { findNext(false); });
    // The button serves both uses of the row, so finding is looked up at the click and not when
    // the connection is made. Enter in the edit follows the same rule.
    connect(nextBtn, &QPushButton::clicked, this, [this] { finding ? findNext(true) : goTo(); });
    connect(closeBtn, &QPushButton::clicked, this, &MemViewTools::closeBar);
    connect(barEdit, &QLineEdit::returnPressed, this,
            [this] { finding ? findNext(true) : goTo(); });
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(4);
    barLayout->addWidget(barLabel);
    barLayout->addWidget(barEdit, 1);
    barLayout->addWidget(modeCombo);
    barLayout->addWidget(previousBtn);
    barLayout->addWidget(nextBtn);
    barLayout->addWidget(closeBtn);
    bar->hide();

    message->setObjectName(QStringLiteral("toolMessage"));
    message->setWordWrap(true);
    message->hide();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(gotoBtn);
    row->addWidget(findBtn);
    row->addWidget(compareBtn);
    row->addStretch(1);
    row->addWidget(lineLabel);
    row->addWidget(lineCombo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(row);
    layout->addWidget(bar);

    // The shortcut belongs to the parent when there is one and works anywhere in the active
    // window, so the keys do not depend on which child has the focus. Passing this as the
    // connection's context ends the connection with the tools, even if the shortcut object lives
    // longer.
    auto shortcut = [this, parent](const QKeySequence &keys, auto slot) {
        auto *made = new QShortcut(keys, parent ? parent : this);
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_G), [this] { showGoTo(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { showFind(); });
    // With the row closed or holding an address, the key only opens the find row; the next press
    // searches. Without the check on finding, an address typed for go-to would be searched for as
    // bytes.
    shortcut(QKeySequence(Qt::Key_F3), [this] {
        if (!finding || !bar->isVisible())
            showFind();
        else
            findNext(true);
    });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] {
        if (!finding || !bar->isVisible())
            showFind();
        else
            findNext(false);
    });
}

// Sets finding first, as Enter and the right-hand button act by it. The edit is shared with the
// find row, so its old content stays, but it is selected and typing replaces it.
void MemViewTools::showGoTo()
{
    finding = false;
    barLabel->setText(tr("地址："));
    barEdit->setAccessibleName(tr("要转到的地址"));
    barEdit->setPlaceholderText(tr("如 0x1F800100"));
    modeCombo->hide();
    previousBtn->hide();
    nextBtn->setText(tr("转到"));
    bar->show();
    barEdit->setFocus();
    barEdit->selectAll();
}

// The counterpart of showGoTo: it brings back the two widgets which that one hides. The mode last
// chosen in modeCombo stays in force.
void MemViewTools::showFind()
{
    finding = true;
    barLabel->setText(tr("查找："));
    barEdit->setAccessibleName(tr("要查找的内容"));
    barEdit->setPlaceholderText(tr("十六进制字节如 DE AD BE EF，或文本"));
    modeCombo->show();
    previousBtn->show();
    nextBtn->setText(tr("下一个"));
    bar->show();
    barEdit->setFocus();
    barEdit->selectAll();
}

// The result lets a caller tell a key press that closed the row from one that found nothing to
// close. The focus goes to the text, because the edit that may have held it is now hidden.
bool MemViewTools::closeBar()
{
    if (!bar->isVisible())
        return false;
    bar->hide();
    text->setFocus();
    return true;
}

// An empty line hides the label, so it takes no room in its layout while there is nothing to tell.
void MemViewTools::say(const QString &line)
{
    message->setText(line);
    message->setVisible(!line.isEmpty());
}

QString MemViewTools::messageText() const
{
    return message->text();
}

std::optional<QByteArray> MemViewTools::wanted()
{
    // Index 1 is the text entry by the order in which the constructor adds the two modes;
    // reordering them there would swap the meanings here.
    const bool asText = modeCombo->currentIndex() == 1;
    const std::optional<QByteArray> bytes =
        asText ? ByteSearch::textBytes(barEdit->text()) : ByteSearch::hexBytes(barEdit->text());
    // The message is given here, so a caller that gets no value just returns and must not
    // overwrite it.
    if (!bytes)
        say(asText ? tr("请输入要查找的文本")
                   : tr("请输入十六进制字节，每个字节两位，如 DE AD BE EF"));
    return bytes;
}

// Checks the input first and the block second, then searches from the current place and selects
// the hit. Since the hit stays selected, repeated calls step from one occurrence to the next.
void MemViewTools::findNext(bool forward)
{
    const std::optional<QByteArray> needle = wanted();
    if (!needle)
        return;
    const QByteArray block = text->shownBytes();
    if (block.isEmpty()) {
        say(tr("请先读取存储区"));
        return;
    }
    // From the run selected (the one found last), else from the byte at the cursor.
    const QTextCursor cursor = text->textCursor();
    // A forward search has to pass over the run already selected, so it looks after from. With a
    // bare cursor the byte under it must still count, hence one less: a cursor at byte 5 gives 4,
    // and at byte 0 it gives -1. Backwards, the cursor's own byte is passed on unchanged.
    int from = 0;
    if (cursor.hasSelection())
        from = text->byteAt(cursor.selectionStart());
    else
        from = text->byteAt(cursor.position()) - (forward ? 1 : 0);
    const ByteSearch::Found found = ByteSearch::find(block, *needle, from, forward);
    if (found.offset < 0) {
        say(tr("未找到"));
        return;
    }
    text->selectBytes(found.offset, int(needle->size()));
    // The sum is made in 64 bits so that it cannot wrap at the top of the address space:
    // 0xFFFFFFF0 plus 0x20 gives 0x100000010, not 0x10.
    const QString where = hexAddressText(quint64(text->address()) + quint64(found.offset));
    if (found.wrapped)
        say(forward ? tr("在 0x%1 找到（已从开头继续查找）").arg(where)
                    : tr("在 0x%1 找到（已从末尾继续查找）").arg(where));
    else
        say(tr("在 0x%1 找到").arg(where));
}

// Tries the address against the bytes shown and selects the single byte there. If it lies outside
// them, nothing is selected and the message names the range that is shown.
void MemViewTools::goTo()
{
    bool ok = false;
    const quint32 address = parseNumber(barEdit->text().trimmed(), &ok);
    if (!ok) {
        say(tr("请输入地址，如 0x1F800100"));
        return;
    }
    const QByteArray block = text->shownBytes();
    const std::optional<int> offset =
        ByteSearch::offsetOf(text->address(), int(block.size()), address);
    if (offset) {
        text->selectBytes(*offset, 1);
        say(tr("已转到 0x%1").arg(hexAddressText(address)));
        return;
    }
    // The range names its last byte, hence the -1: 16 bytes from 0x1000 run to 0x100F. An empty
    // block has no last byte, so it gets its own words.
    const QString range =
        block.isEmpty()
            ? tr("还没有读取任何字节")
            : tr("显示的是 0x%1 到 0x%2")
                  .arg(hexAddressText(text->address()),
                       hexAddressText(quint64(text->address()) + quint64(block.size()) - 1));
    // The signal only hands the address over; the message tells the user that the read itself is
    // still to be started.
    if (address <= quint32(MaxReadAddress)) {
        emit addressForRead(address);
        say(tr("0x%1 不在显示的范围内（%2）：读取地址已设为它，按“读取”读取")
                .arg(hexAddressText(address), range));
    } else {
        say(tr("0x%1 不在显示的范围内（%2）").arg(hexAddressText(address), range));
    }
}

void MemViewTools::askAndCompare()
{
    const QString browsePath = QSettings().value(QStringLiteral("BrowsePath")).toString();
    // BrowsePath is taken as the path of a file, so its folder is where the dialog starts:
    // /a/b/c.bin gives /a/b. The file picked here is not written back to the setting.
    const QString start =
        browsePath.isEmpty() ? QDir::currentPath() : QFileInfo(browsePath).absolutePath();
    const QString path = openFileDialog(window(), tr("与文件比较"), start);
    if (!path.isEmpty())
        compareWith(path);
}

// Marks every range that the comparison reports, selects the first differing byte and puts the
// result in one line. Nothing is compared until some bytes are shown.
void MemViewTools::compareWith(const QString &path)
{
    const QByteArray shown = text->shownBytes();
    const QString name = QFileInfo(path).fileName();
    if (shown.isEmpty()) {
        say(tr("请先读取存储区"));
        return;
    }
    // As many bytes as are shown are compared; the file's size is told beside them.
    const RegularFile file =
        RegularFile::read(path, shown.size(), RegularFile::OverLimit::ReadHead);
    if (!file.ok()) {
        // Marks left from an earlier comparison would otherwise seem to belong to this file.
        text->clearMarks();
        say(file.status == RegularFile::Status::NotRegular
                ? tr("%1 不是普通文件，不能比较").arg(name)
                : tr("无法读取 %1").arg(name));
        return;
    }
    // The size has to be asked for separately, because file.bytes stops at the limit and cannot
    // show that the file is longer.
    const qint64 fileSize = QFileInfo(path).size();
    const ByteComparison result = ByteComparison::compare(shown, file.bytes);
    text->markBytes(result.ranges);
    QString line;
    // Equal bytes count as the same file only if the sizes agree too. With 256 bytes shown, a file
    // of 1024 is reported as equal in the first 256, and a file of 100 in the first 100.
    if (result.differing == 0 && fileSize == shown.size()) {
        line = tr("与 %1 相同（%2 字节）").arg(name).arg(shown.size());
    } else if (result.differing == 0) {
        line = tr("前 %1 字节与 %2 相同").arg(qMin<qint64>(fileSize, shown.size())).arg(name);
    } else {
        // result.first is used only in this branch, where at least one byte differs; it indexes
        // both arrays.
        const char here = shown.at(result.first);
        const char there = file.bytes.at(result.first);
        line = tr("与 %1 有 %2 个字节不同；第一处在 0x%3：这里 %4，文件 %5")
                   .arg(name)
                   .arg(result.differing)
                   .arg(hexAddressText(quint64(text->address()) + quint64(result.first)),
                        hexByte(here), hexByte(there));
        if (result.rangesCut)
            line += tr("（只标出前 %1 段）").arg(result.ranges.size());
        // This also moves the starting place of the next search to the first difference.
        text->selectBytes(result.first, 1);
    }
    if (fileSize != shown.size())
        line += tr("；文件有 %1 字节，这里显示 %2 字节").arg(fileSize).arg(shown.size());
    say(line);
}
