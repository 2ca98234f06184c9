/*
 * Holds back a window close while a run is busy. allowsClose refuses at once rather than waiting
 * for an answer: the question opens without blocking, and choosing to stop emits stopAndClose
 * later. Nothing here stops the run itself.
 */
#include "app/closeguard.h"

#include "app/runpresenter.h"

#include <QMessageBox>
#include <QPushButton>

CloseGuard::CloseGuard(RunPresenter *presenter, QWidget *window)
    : QObject(window), presenter(presenter), window(window)
{
}

bool CloseGuard::allowsClose()
{
    if (!presenter->isBusy())
        return true;
    ask();
    return false;
}

void CloseGuard::ask()
{
    // The box deletes itself on closing, which clears this QPointer, so a later close attempt
    // builds a new question.
    if (question) {
        question->raise();
        return;
    }
    const QString done = presenter->progressSoFar();
    auto *box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("closeQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(tr("任务正在运行"));
    box->setText(done.isEmpty() ? tr("任务正在运行。") : tr("任务正在运行：%1。").arg(done));
    box->setInformativeText(tr("关闭窗口将在当前帧之后停止任务；目标中的数据可能只写入了一部分。"));
    auto *stop = new QPushButton(tr("停止并关闭"));
    stop->setObjectName(QStringLiteral("okBtn"));
    auto *keep = new QPushButton(tr("继续运行"));
    keep->setObjectName(QStringLiteral("cancelBtn"));
    box->addButton(stop, QMessageBox::DestructiveRole);
    box->addButton(keep, QMessageBox::RejectRole);
    // Default and escape are both the choice that changes nothing, so a stray Enter or Escape
    // keeps the run going.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::buttonClicked, this, [this, stop](QAbstractButton *clicked) {
        if (clicked == stop)
            emit stopAndClose();
    });
    question = box;
    box->open();
}
