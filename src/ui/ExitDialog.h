#pragma once

#include <QCoroTask>
#include <QDialog>

// "Закрыть приложение?": minimise to the tray or exit. A click outside does not dismiss
// it; Escape answers nothing, which the caller treats as minimise.
class ExitDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Answer { none, minimise, exit };

    explicit ExitDialog(QWidget *parent = nullptr);

    Answer answer() const { return _answer; }
    // Shows the dialog (window-modal) and resolves with the answer once it closes.
    static QCoro::Task<Answer> ask(QWidget *parent);

private:
    Answer _answer = Answer::none;
};
