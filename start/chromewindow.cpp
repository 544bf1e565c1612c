/*
 * Sets up a frameless window with three behaviours: its title buttons are laid out leftwards from
 * the form's minimise button, a left-button drag anywhere on the window moves it, and its deferred
 * actions wait by polling until no modal box is open.
 */
#include "chromewindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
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

QPushButton *ChromeWindow::addTitleButton(const QString &objectName, const QString &text)
{
    auto *bar = findChild<QWidget *>(QStringLiteral("widget_title"));
    auto *minimise = findChild<QPushButton *>(QStringLiteral("pushButton_min"));
    auto *button = new QPushButton(text, bar ? bar : this);
    button->setObjectName(objectName);
    // The style sheet draws these as light text on the dark bar.
    button->setProperty("titleAction", true);
    button->setFocusPolicy(Qt::NoFocus);
    button->ensurePolished();
    titleButtons_.append(button);
    // Every call lays out all buttons again from the right. With minimise at x 500 and a first
    // button whose text is 40 pixels wide, that button gets width 64 at x 430, and the next one
    // ends at 428. Without the form's buttons the layout falls back to 86 pixels from the right
    // edge and a height of 29.
    int right = minimise ? minimise->x() - 6 : width() - 86;
    for (QPushButton *b : titleButtons_) {
        const int w = b->fontMetrics().horizontalAdvance(b->text()) + 24;
        b->setGeometry(right - w, 0, w, minimise ? minimise->height() : 29);
        right -= w + 2;
    }
    button->show();
    return button;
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
    // The check is retried every 100 ms, and with this as the timer's context the retry is dropped
    // if the window is deleted first.
    QTimer::singleShot(100, this, [this, action] { whenNoBoxIsOpen(action); });
}
