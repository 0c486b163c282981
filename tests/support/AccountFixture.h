#pragma once

#include <memory>

#include "fake_service/FakeVexloraService.h"
#include "services/ApiService.h"
#include "services/AuthService.h"
#include "services/StorageService.h"
#include "support/Await.h"
#include "support/TempSettings.h"

// A signed-out client against the fake service: real settings file, the test keyring,
// the real API client on loopback.
struct AccountFixture
{
    static inline const QString activeKey = QStringLiteral("active-key-1234");
    static inline const QString firstLink = QStringLiteral("vless://u1@one.example.net:443?security=none#One");
    static inline const QString secondLink = QStringLiteral("vless://u2@two.example.net:443?security=none#Two");

    FakeVexloraService service;
    TempSettings files;
    StorageService storage{files.open(), CredentialStore(QStringLiteral("VexloraTest"))};
    std::unique_ptr<ApiService> api;
    std::unique_ptr<AuthService> auth;

    AccountFixture()
    {
        service.listen();
        api = std::make_unique<ApiService>([] { return std::optional<QString>(QStringLiteral("00112233aabbccdd")); },
                                           ApiService::Options{service.baseUrl(), std::chrono::seconds(5)});
        auth = std::make_unique<AuthService>(*api, storage);
        setActive(true);
    }

    ~AccountFixture() { await(storage.deleteShortUuid()); }

    void setActive(bool active, const QString &status = QStringLiteral("ACTIVE"))
    {
        service.setAccount(activeKey, FakeVexloraService::subscription(true, active, status, {firstLink, secondLink}));
    }

    // A store that cannot be written any more, while the keyring still works.
    void breakSettingsFile() { files.makeUnwritable(); }
};
