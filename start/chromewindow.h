#pragma once
// The window chrome every window of the program shares: a frameless window of
// fixed size whose form supplies a dark title bar (icon, name, minimise and
// close buttons) and a dark bottom bar; the window is dragged with the left
// mouse button anywhere on its own surface.

#include <QMainWindow>
#include <QPoint>
#include <QVector>
#include <functional>

class QPushButton;

class ChromeWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit ChromeWindow(QWidget *parent = nullptr);

    // A text button in the title bar, left of the minimise button (the
    // later ones further left): what a window offers from every page.
    QPushButton *addTitleButton(const QString &objectName, const QString &text);

protected slots:
    // Bound by name to the form's title-bar buttons.
    void on_pushButton_min_clicked();
    void on_pushButton_close_clicked();

protected:
    // Fixes the window at the form's size; call after the form is built.
    void fixSize(int width, int height);
    // What the close button does; by default the window closes.
    virtual void closeButtonClicked();
    // Runs action once no message box is open: a window must not close (and
    // be deleted) under a box whose answer its own code still waits for.
    void whenNoBoxIsOpen(std::function<void()> action);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QVector<QPushButton *> titleButtons_;
    QPoint dragOffset_;
    bool dragging_ = false;
};
