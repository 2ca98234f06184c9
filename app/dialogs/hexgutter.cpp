#include "app/dialogs/hexgutter.h"

#include "app/dialogs/hextextedit.h"

HexGutter::HexGutter(HexTextEdit *edit, Side side) : QWidget(edit), edit(edit), gutterSide(side)
{
    setFocusPolicy(Qt::NoFocus);
    // Clicks and the wheel go to the text beside it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize HexGutter::sizeHint() const
{
    return QSize(edit->gutterWidth(gutterSide), 0);
}

void HexGutter::paintEvent(QPaintEvent *event)
{
    edit->paintGutter(this, event);
}
