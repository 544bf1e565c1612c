#include "chromewindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

ChromeWindow::ChromeWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
}

void ChromeWindow::fixSize(int width, int height)
{
    setMinimumSize(width, height);
    setMaximumSize(width, height);
}

void ChromeWindow::on_pushButton_min_clicked()
{
    showMinimized();
}

void ChromeWindow::on_pushButton_close_clicked()
{
    closeButtonClicked();
}

void ChromeWindow::closeButtonClicked()
{
    close();
}

void ChromeWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        dragOffset_ = event->globalPos() - pos();
        dragging_ = true;
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void ChromeWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging_ && event->buttons() != Qt::NoButton) {
        move(event->globalPos() - dragOffset_);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void ChromeWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging_) {
        dragging_ = false;
        event->accept();
        return;
    }
    QMainWindow::mouseReleaseEvent(event);
}

void ChromeWindow::whenNoBoxIsOpen(std::function<void()> action)
{
    if (!QApplication::activeModalWidget()) {
        action();
        return;
    }
    QTimer::singleShot(100, this, [this, action] { whenNoBoxIsOpen(action); });
}
