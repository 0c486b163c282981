#pragma once

#include "ui/screens/ChoiceDialog.h"

// "Выбрать DNS сервер": the four resolvers.
class DnsDialog : public ChoiceDialog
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

    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString current);
};
