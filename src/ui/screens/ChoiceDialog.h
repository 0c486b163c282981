#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>

// One choice among a few, as radio rows under a title, the current one marked. A row that
// is not marked answers its value; the marked row does nothing; "Отмена", Escape or closing
// answers nothing. Its rows are named `rowName` and carry their `value` and `marked`.
class ChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    struct Row
    {
        QString value;
        QString text;
    };

    ChoiceDialog(const QString &title, const QString &rowName, const QList<Row> &rows, const QString &current,
                 QWidget *parent = nullptr);

    std::optional<QString> answer() const { return _answer; }
    // The text of the row of `value`; the first row's for an unknown value.
    static QString textOf(const QList<Row> &rows, const QString &value);
    // Opens `dialog` (window-modal, no event loop of its own) and answers once it closed.
    static QCoro::Task<std::optional<QString>> ask(ChoiceDialog *dialog);

private:
    std::optional<QString> _answer;
};
