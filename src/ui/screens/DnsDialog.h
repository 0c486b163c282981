#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>

// "Выбрать DNS сервер": the four choices as radio rows, the current one marked. A row
// that is not marked answers its value; the marked row does nothing; "Отмена", Escape
// or closing answers nothing.
class DnsDialog : public QDialog
{
    Q_OBJECT

public:
    struct Choice
    {
        QString value;
        QString dialogText;
        QString tileText;
    };
    static const QList<Choice> choices;
    // The tile and notice text of a stored value; an unknown value as it is.
    static QString tileText(const QString &value);

    DnsDialog(const QString &current, QWidget *parent = nullptr);

    std::optional<QString> answer() const { return _answer; }
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString current);

private:
    std::optional<QString> _answer;
};
