#include "models/AuthFailure.h"

#include <QCoreApplication>

QString AuthFailure::message() const
{
    switch (kind) {
    case Kind::invalidKey:
        return QStringLiteral("Invalid access key");
    case Kind::inactive:
        return QStringLiteral("Subscription is not active");
    case Kind::serverError:
        return QStringLiteral("Server error");
    case Kind::apiError:
        return QStringLiteral("API error: ") + detail;
    case Kind::timeout:
        return QStringLiteral("Connection timeout");
    case Kind::noInternet:
        return QStringLiteral("No internet connection");
    case Kind::loadFailed:
        return QStringLiteral("Failed to load subscription: ") + detail;
    case Kind::parseFailed:
        return QStringLiteral("Ошибка парсинга ответа сервера");
    case Kind::keyStoreUnavailable:
        return QStringLiteral("The credential store is unavailable");
    case Kind::connection:
        break;
    }
    return QStringLiteral("Connection error");
}

QString AuthFailure::userText() const
{
    switch (kind) {
    case Kind::invalidKey:
        return QCoreApplication::translate("AuthFailure", "Неверный ключ доступа");
    case Kind::inactive:
        return QCoreApplication::translate("AuthFailure", "Подписка не активна");
    case Kind::serverError:
        return QCoreApplication::translate("AuthFailure", "Ошибка сервера, попробуйте позже");
    case Kind::apiError:
        return QCoreApplication::translate("AuthFailure", "Ошибка сервиса (%1)").arg(detail);
    case Kind::timeout:
        return QCoreApplication::translate("AuthFailure", "Сервер не ответил вовремя");
    case Kind::noInternet:
        return QCoreApplication::translate("AuthFailure", "Нет подключения к интернету");
    case Kind::loadFailed:
        return QCoreApplication::translate("AuthFailure", "Не удалось загрузить подписку: ") + detail;
    case Kind::parseFailed:
        return QCoreApplication::translate("AuthFailure", "Ошибка парсинга ответа сервера");
    case Kind::keyStoreUnavailable:
        return QCoreApplication::translate("AuthFailure", "Не удалось сохранить ключ: хранилище паролей недоступно");
    case Kind::connection:
        break;
    }
    return QCoreApplication::translate("AuthFailure", "Ошибка подключения");
}
