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
    setLanguage(language);
}

LanguageController::~LanguageController()
{
    if (_installed)
        QCoreApplication::removeTranslator(&_english);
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
