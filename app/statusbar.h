#pragma once

#include <QStatusBar>

// The window's status bar. Its message starts at the left contents margin, like its widgets, so
// that a margin lines it up with the window's content (QStatusBar draws it 6 px from its edge).
class StatusBar : public QStatusBar
{
    Q_OBJECT

public:
    using QStatusBar::QStatusBar;

    static constexpr int MessageGap = 4; // px between the message and a permanent widget

protected:
    void paintEvent(QPaintEvent *event) override;
};
