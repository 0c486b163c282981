/*
 * Turns a failure code into one of two texts, message() for the log and userText() for the screen,
 * through two parallel switches. A new kind needs a case in both; without one it falls through to
 * the general connection text at the end.
 */
#include "models/AuthFailure.h"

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
        // The detail shows only for apiError and loadFailed; with other kinds it is dropped.
        return QStringLiteral("API error: ") + detail;
    case Kind::timeout:
        return QStringLiteral("Connection timeout");
    case Kind::noInternet:
        return QStringLiteral("No internet connection");
    case Kind::loadFailed:
        return QStringLiteral("Failed to load subscription: ") + detail;
    case Kind::parseFailed:
        return QStringLiteral("Ошибка парсинга ответа сервера");
    // Leaves the switch for the shared last line, which also answers for a value outside the enum.
    case Kind::connection:
        break;
    }
    return QStringLiteral("Connection error");
}

QString AuthFailure::userText() const
{
    switch (kind) {
    case Kind::invalidKey:
        return QStringLiteral("Неверный ключ доступа");
    case Kind::inactive:
        return QStringLiteral("Подписка не активна");
    case Kind::serverError:
        return QStringLiteral("Ошибка сервера, попробуйте позже");
    case Kind::apiError:
        // With detail "404" the screen reads "Ошибка сервиса (404)".
        return QStringLiteral("Ошибка сервиса (%1)").arg(detail);
    case Kind::timeout:
        return QStringLiteral("Сервер не ответил вовремя");
    case Kind::noInternet:
        return QStringLiteral("Нет подключения к интернету");
    case Kind::loadFailed:
        return QStringLiteral("Не удалось загрузить подписку: ") + detail;
    case Kind::parseFailed:
        return QStringLiteral("Ошибка парсинга ответа сервера");
    case Kind::connection:
        break;
    }
    return QStringLiteral("Ошибка подключения");
}
