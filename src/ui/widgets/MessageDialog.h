#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>

// A modal dialog with a title, a plain-text body and buttons; the answer is the index of
// the button pressed, -1 when it was closed otherwise (Escape, the close button).
class MessageDialog : public QDialog
{
    Q_OBJECT

public:
    struct Button
    {
        QString label;
        QString kind; // "text", "danger" or "" for a filled button
    };

    MessageDialog(const QString &title, const QString &body, const QList<Button> &buttons, QWidget *parent = nullptr);

    int answer() const { return _answer; }
    static QCoro::Task<int> ask(QWidget *parent, QString title, QString body, QList<Button> buttons);

private:
    int _answer = -1;
};
