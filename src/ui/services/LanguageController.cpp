#include "ui/services/LanguageController.h"

#include <QCoreApplication>
#include <QEvent>

#include "services/SettingsService.h"
#include "utils/Logger.h"

LanguageController::LanguageController(const QString &language, QObject *parent)
    : QObject(parent)
{
    if (!_english.load(QStringLiteral(":/i18n/vexlora_en.qm")))
        Logger::warning(QStringLiteral("Language: the English translation is missing from the program"));
    if (!_qtRussian.load(QStringLiteral(":/i18n/qt_ru.qm")))
        Logger::warning(QStringLiteral("Language: the Russian texts of Qt are missing from the program"));
    setLanguage(language);
}

LanguageController::~LanguageController()
{
    if (_installed)
        QCoreApplication::removeTranslator(&_english);
    if (_qtRussianInstalled)
        QCoreApplication::removeTranslator(&_qtRussian);
}

void LanguageController::setLanguage(const QString &language)
{
    // Russian for "ru" and for whatever else a later version may have stored.
    const QString wanted = language == u"en" ? QStringLiteral("en") : QStringLiteral("ru");
    if (wanted == _language)
        return;
    _language = wanted;
    const bool english = wanted == u"en" && !_english.isEmpty();
    if (english && !_installed)
        _installed = QCoreApplication::installTranslator(&_english);
    else if (!english && _installed)
        _installed = !QCoreApplication::removeTranslator(&_english);
    // Qt's own texts (an assistive technology's action descriptions, a text field's menu)
    // speak the interface's language too.
    if (!english && !_qtRussianInstalled && !_qtRussian.isEmpty())
        _qtRussianInstalled = QCoreApplication::installTranslator(&_qtRussian);
    else if (english && _qtRussianInstalled)
        _qtRussianInstalled = !QCoreApplication::removeTranslator(&_qtRussian);
    // Qt posts the change to the windows; delivered now, every text has changed by the time
    // this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    Logger::info(QStringLiteral("Language applied: ") + wanted);
    emit changed();
}

void LanguageController::follow(SettingsService &settings)
{
    connect(&settings, &SettingsService::changed, this, [this, &settings] { setLanguage(settings.settings().language()); });
    setLanguage(settings.settings().language());
}
