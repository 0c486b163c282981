#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

class SettingsService;

// Puts the interface's language in force: "ru" (the source texts, no translator) or "en"
// (the English translation built into the program, `:/i18n/vexlora_en.qm`). Installing or
// removing the translator sends QEvent::LanguageChange to every widget, which redoes its
// texts (`Looks`). Before the first window: construct it with the stored choice.
class LanguageController : public QObject
{
    Q_OBJECT

public:
    explicit LanguageController(const QString &language, QObject *parent = nullptr);
    ~LanguageController() override;

    const QString &language() const { return _language; }
    void setLanguage(const QString &language);
    // From now on the language is the one `settings` hold.
    void follow(SettingsService &settings);

signals:
    void changed(); // after every widget was told

private:
    QTranslator _english;
    QTranslator _qtRussian; // Qt's own texts the client shows, while it speaks Russian
    QString _language;
    bool _installed = false;
    bool _qtRussianInstalled = false;
};
