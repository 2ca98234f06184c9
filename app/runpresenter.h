#pragma once

#include "engine/taskengine.h"

#include <QObject>

class QProgressBar;
class QStatusBar;
class SpinImage;

// How a task run shows in the main window: the connection indicator and the status bar's
// progress bar, driven by the engine's reports.
class RunPresenter : public QObject
{
    Q_OBJECT

public:
    static constexpr int IndicatorPeriod = 1600; // ms per turn of the connection indicator

    // Puts the progress bar into statusBar and hands the indicator to the caller to place.
    RunPresenter(TaskEngine *engine, QStatusBar *statusBar, QObject *parent = nullptr);

    SpinImage *indicator() const { return spinImage; }

private:
    void showIndicator(TaskEngine::Indicator state);

    QProgressBar *progressBar = nullptr;
    SpinImage *spinImage = nullptr;
};
