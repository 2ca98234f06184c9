#pragma once

#include <QProgressBar>

// The status bar's progress bar. Its percentage is drawn in the style sheet's selection colour
// where it lies over the fill and in its text colour elsewhere, so that it stays readable as the
// fill passes under it.
class ProgressBar : public QProgressBar
{
    Q_OBJECT

public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *event) override;
};
