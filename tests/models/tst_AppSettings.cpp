/*
 * Checks how application settings and their custom routing rules are read from JSON, changed,
 * compared and written back. A test with a _data twin runs once per row of the twin's table: Qt
 * Test fills the table first, and QFETCH then picks the row's columns by name and type. The other
 * tests build their values directly. Settings behave as values here: adding, removing or copying
 * returns a new object, so calls can be chained and the result compared with its starting point.
 * Apart from two constant rules the tests share no state.
 */
#include <QTest>

#include "models/AppSettings.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"

namespace {
// Parses the text and builds the settings in one go. A FormatError from either step reaches the
// caller, which wrongTypesFailTheWholeRead counts on.
AppSettings read(const QByteArray &json) { return AppSettings::fromJson(JsonFields::parse(json)); }
// These two rules differ only in their action, so they show whether the action is part of what
// makes a rule distinct.
const CustomRouteRule proxyExample{CustomRuleType::domain, CustomRuleAction::proxy, QStringLiteral("example.com")};
const CustomRouteRule directExample{CustomRuleType::domain, CustomRuleAction::direct, QStringLiteral("example.com")};
} // namespace

// Lets both types travel in a QVariant, which is how a test table stores its cells. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(SplitMode)
Q_DECLARE_METATYPE(CustomRouteRule)

class TestAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void ruleValuesAreChecked_data()
    {
        QTest::addColumn<bool>("cidr");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("forCore");
        // Leaving out forCore means the core is expected to get the value unchanged. Invalid rows
        // get a filler there that the test does not look at.
        const auto row = [](const char *name, bool cidr, const QString &value, bool valid, const QString &forCore = {}) {
            QTest::newRow(name) << cidr << value << valid << (forCore.isEmpty() ? value : forCore);
        };
        row("plain", false, "example.com", true);
        // The value keeps the form the user typed; only coreValue() turns "*.example.ru" into
        // "domain:example.ru".
        row("wildcard", false, "*.example.ru", true, "domain:example.ru");
        // A name in Cyrillic is valid and goes to the core as it is, with no conversion to
        // punycode.
        row("IDN", false, "пример.рф", true);
        row("punycode", false, "xn--e1afmkfd.xn--p1ai", true);
        row("prefixes", false, "full:www.example.com", true);
        row("domain prefix", false, "domain:example.com", true);
        row("geosite", false, "geosite:category-ads-all", true);
        row("regexp", false, "regexp:^.*\\.example\\.com$", true);
        // The prefix alone is not enough: the pattern behind it must compile, and an unclosed
        // group does not.
        row("bad regexp", false, "regexp:(", false);
        row("words", false, "not a domain!!", false);
        row("hyphen edge", false, "-example.com", false);
        row("empty label", false, "example..com", false);
        row("scheme", false, "https://example.com", false);
        row("v4 block", true, "10.0.0.0/8", true);
        // A single address needs no prefix length, and none is added for the core.
        row("v4 address", true, "203.0.113.7", true);
        row("v6 block", true, "2001:db8::/32", true);
        // IPv4 prefix lengths end at 32. A slash with nothing after it, as in the next row, is
        // refused as well.
        row("prefix too long", true, "10.0.0.0/33", false);
        row("no prefix", true, "10.0.0.0/", false);
        // The type decides: the same text is valid as a domain in the first row.
        row("a name", true, "example.com", false);
    }
    void ruleValuesAreChecked()
    {
        QFETCH(bool, cidr);
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QFETCH(QString, forCore);
        const CustomRuleType type = cidr ? CustomRuleType::cidr : CustomRuleType::domain;
        QCOMPARE(CustomRouteRule::isValidValue(type, value), valid);
        // What coreValue() gives for an invalid value is left open. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        if (valid)
            QCOMPARE((CustomRouteRule{type, CustomRuleAction::direct, value}.coreValue()), forCore);
    }

    void splitModeFollowsStoredKeys_data()
    {
        // The stored text and the enum value have separate columns because they can disagree:
        // "turbo" stays readable as text while the enum falls back to vpnOnly.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<SplitMode>("value");
        QTest::newRow("empty") << QByteArray("{}") << "vpn_only" << SplitMode::vpnOnly;
        QTest::newRow("split tunneling on") << QByteArray("{\"split_tunneling\":true}") << "russian_direct" << SplitMode::russianDirect;
        QTest::newRow("split tunneling off") << QByteArray("{\"split_tunneling\":false}") << "vpn_only" << SplitMode::vpnOnly;
        // split_tunneling decides the mode only while split_mode is absent; with both present,
        // "custom" beats the russian_direct that the boolean alone would give.
        QTest::newRow("explicit mode wins") << QByteArray("{\"split_tunneling\":true,\"split_mode\":\"custom\"}") << "custom" << SplitMode::custom;
        QTest::newRow("unknown text kept") << QByteArray("{\"split_mode\":\"turbo\"}") << "turbo" << SplitMode::vpnOnly;
        // An empty text counts as a stored mode, so it is not replaced with "vpn_only".
        QTest::newRow("empty text kept") << QByteArray("{\"split_mode\":\"\"}") << "" << SplitMode::vpnOnly;
    }

    void splitModeFollowsStoredKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mode);
        QFETCH(SplitMode, value);
        const AppSettings s = read(json);
        QCOMPARE(s.splitMode(), mode);
        QCOMPARE(s.splitModeValue(), value);
    }

    void splitModeTexts()
    {
        // The modes are listed by hand, so a new enum value has to be added here to be covered.
        for (SplitMode mode : {SplitMode::vpnOnly, SplitMode::russianDirect, SplitMode::custom})
            QCOMPARE(splitModeFromText(splitModeText(mode)), mode);
        // The round trip would still pass if both functions changed together; this pins the text
        // that stored settings contain.
        QCOMPARE(splitModeText(SplitMode::russianDirect), "russian_direct");
    }

    void defaultsAndKeyOrder()
    {
        const AppSettings defaults;
        QVERIFY(read("{}").toJson() == defaults.toJson());
        // Comparing bytes fixes the order of the keys as well as their values. The last connected
        // server has no key here, since an unset one is left out.
        QCOMPARE(JsonFields::toCompactText(defaults.toJson()),
                 QByteArray("{\"split_tunneling\":false,\"split_tunnel_apps\":[],\"notifications_enabled\":true,"
                            "\"language\":\"ru\",\"dark_mode\":true,\"split_mode\":\"vpn_only\",\"custom_rules\":[],"
                            "\"auto_connect\":false,\"dns_server\":\"1.1.1.1\",\"show_statistics\":true,\"switch_to_working_server\":true,\"theme\":\"system\","
                            "\"block_without_vpn\":false,\"block_always\":false,\"lan_access\":true,\"whole_system\":false}"));
        // Each value differs from its default, so a key that is skipped on reading or writing
        // cannot go unnoticed behind the default.
        const QByteArray full = "{\"split_tunneling\":true,\"last_connected_server_id\":\"abc\",\"split_tunnel_apps\":[\"a.exe\"],"
                                "\"notifications_enabled\":false,\"language\":\"en\",\"dark_mode\":false,\"split_mode\":\"custom\","
                                "\"custom_rules\":[{\"type\":\"cidr\",\"action\":\"proxy\",\"value\":\"10.0.0.0/8\"}],"
                                "\"auto_connect\":true,\"dns_server\":\"8.8.8.8\",\"show_statistics\":false,\"switch_to_working_server\":false,\"theme\":\"dark\","
                                "\"block_without_vpn\":true,\"block_always\":true,\"lan_access\":false,\"whole_system\":true}";
        QCOMPARE(JsonFields::toCompactText(read(full).toJson()), full);
    }

    // A fresh install speaks English on an English desktop, Russian on every other.
    void freshInstallTakesTheDesktopsLanguage_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("language");
        QTest::newRow("English (US)") << QStringList{"en-US", "en"} << "en";
        QTest::newRow("English (UK)") << QStringList{"en-GB"} << "en";
        QTest::newRow("Russian") << QStringList{"ru-RU", "ru"} << "ru";
        // Only the first language counts: English further down the list does not make the
        // application start in English.
        QTest::newRow("German, then English") << QStringList{"de-DE", "en-US"} << "ru";
        QTest::newRow("none said") << QStringList{} << "ru";
    }
    void freshInstallTakesTheDesktopsLanguage()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, language);
        const AppSettings fresh = AppSettings::freshInstall(uiLanguages);
        QCOMPARE(fresh.language(), language);
        QCOMPARE(fresh.copyWith({.language = language}), fresh); // nothing else differs from the defaults
        QCOMPARE(fresh.theme(), "system");
    }

    void wrongTypesFailTheWholeRead_data()
    {
        QTest::addColumn<QByteArray>("json");
        // Text is not converted to a boolean, even when it spells one.
        QTest::newRow("boolean as text") << QByteArray("{\"auto_connect\":\"true\"}");
        QTest::newRow("rule not an object") << QByteArray("{\"custom_rules\":[\"x\"]}");
        QTest::newRow("rules not a list") << QByteArray("{\"custom_rules\":{}}");
        // One bad field in one rule fails the whole read; the rule is not just dropped.
        QTest::newRow("rule value a number") << QByteArray("{\"custom_rules\":[{\"value\":1}]}");
        QTest::newRow("dns a number") << QByteArray("{\"dns_server\":8}");
        QTest::newRow("apps not a list") << QByteArray("{\"split_tunnel_apps\":\"a\"}");
        // This is well-formed JSON, so the failure comes from its top level not being an object.
        QTest::newRow("not an object") << QByteArray("true");
    }

    void wrongTypesFailTheWholeRead()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(FormatError, read(json));
    }

    void appsBecomeTheirTextForm()
    {
        // App entries are more lenient than rules: the number 5 becomes "5" instead of failing the
        // read.
        QCOMPARE(read("{\"split_tunnel_apps\":[\"a.exe\",5]}").splitTunnelApps(), QStringList({"a.exe", "5"}));
    }

    void unknownRuleTextsFallBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<CustomRouteRule>("rule");
        // Missing keys are no error and give the same rule as a default-constructed one.
        QTest::newRow("empty") << QByteArray("{}") << CustomRouteRule{};
        // Only the unknown part falls back: the type becomes domain, while the proxy action and
        // the value stay as read.
        QTest::newRow("unknown type") << QByteArray("{\"type\":\"regex\",\"action\":\"proxy\",\"value\":\"x\"}")
                                      << CustomRouteRule{CustomRuleType::domain, CustomRuleAction::proxy, "x"};
        QTest::newRow("unknown action") << QByteArray("{\"type\":\"cidr\",\"action\":\"block\",\"value\":\"1.0.0.0/8\"}")
                                        << CustomRouteRule{CustomRuleType::cidr, CustomRuleAction::direct, "1.0.0.0/8"};
    }

    void unknownRuleTextsFallBack()
    {
        QFETCH(QByteArray, json);
        QFETCH(CustomRouteRule, rule);
        QCOMPARE(CustomRouteRule::fromJson(JsonFields::parse(json)), rule);
    }

    void ruleJsonAndText()
    {
        const CustomRouteRule rule{CustomRuleType::cidr, CustomRuleAction::proxy, QStringLiteral("10.0.0.0/8")};
        QCOMPARE(JsonFields::toCompactText(rule.toJson()), QByteArray("{\"type\":\"cidr\",\"action\":\"proxy\",\"value\":\"10.0.0.0/8\"}"));
        QCOMPARE(rule.toString(), "CustomRouteRule(type: cidr, action: proxy, value: 10.0.0.0/8)");
    }

    void addingAndRemovingRules()
    {
        const AppSettings one = AppSettings().addCustomRule(proxyExample);
        QCOMPARE(one.customRules(), QList<CustomRouteRule>{proxyExample});
        // Adding a rule that is already in the list changes nothing.
        QCOMPARE(one.addCustomRule(proxyExample).customRules().size(), 1);
        // The same value with another action is a separate rule, appended after the existing ones.
        const AppSettings two = one.addCustomRule(directExample);
        QCOMPARE(two.customRules(), (QList<CustomRouteRule>{proxyExample, directExample}));
        // Differs from proxyExample only in the case of one letter. It serves again below as a
        // rule that is not in the list.
        const CustomRouteRule upper{CustomRuleType::domain, CustomRuleAction::proxy, QStringLiteral("Example.com")};
        QCOMPARE(two.addCustomRule(upper).customRules().size(), 3); // values compare exactly

        // The duplicate has to come from JSON, because addCustomRule would refuse it while reading
        // keeps it.
        const AppSettings withCopies = read("{\"custom_rules\":[{\"type\":\"domain\",\"action\":\"proxy\",\"value\":\"example.com\"},"
                                            "{\"type\":\"domain\",\"action\":\"direct\",\"value\":\"example.com\"},"
                                            "{\"type\":\"domain\",\"action\":\"proxy\",\"value\":\"example.com\"}]}");
        // Removal takes out both equal copies, the first and the third, not just the first match.
        QCOMPARE(withCopies.removeCustomRule(proxyExample).customRules(), QList<CustomRouteRule>{directExample});
        QCOMPARE(withCopies.removeCustomRule(upper).customRules(), withCopies.customRules());
    }

    void copyWithReplacesOnlyWhatIsGiven()
    {
        const AppSettings base = read("{\"last_connected_server_id\":\"s1\",\"language\":\"en\",\"split_tunnel_apps\":[\"a\"]}");
        // Compared as JSON because operator== passes over some fields, as
        // equalityComparesListsByLength shows.
        QVERIFY(base.copyWith().toJson() == base.toJson());
        // Designated initializers must follow the order in which the fields are declared, so
        // reordering that struct breaks this call.
        const AppSettings changed = base.copyWith({.autoConnect = true, .dnsServer = QStringLiteral("9.9.9.9"),
                                                   .lastConnectedServerId = QStringLiteral("s2"),
                                                   .showStatistics = false, .splitMode = QStringLiteral("custom"),
                                                   .splitTunneling = true});
        QCOMPARE(changed.autoConnect(), true);
        QCOMPARE(changed.dnsServer(), "9.9.9.9");
        QCOMPARE(changed.lastConnectedServerId(), "s2");
        QCOMPARE(changed.showStatistics(), false);
        QCOMPARE(changed.splitMode(), "custom");
        QCOMPARE(changed.splitTunneling(), true);
        QCOMPARE(changed.language(), "en");
        QCOMPARE(changed.splitTunnelApps(), QStringList{"a"});
        // std::nullopt means "not given" here, so copyWith cannot be used this way to clear the
        // server id.
        QCOMPARE(base.copyWith({.lastConnectedServerId = std::nullopt}).lastConnectedServerId(), "s1");
    }

    void equalityComparesListsByLength()
    {
        const AppSettings a;
        // Auto-connect, the DNS server and the statistics switch take no part in equality. Code
        // that looks for a change in them must compare them itself.
        QCOMPARE(a.copyWith({.autoConnect = true, .dnsServer = QStringLiteral("8.8.8.8"), .showStatistics = false}), a);
        // One rule on each side is enough to be equal, although the rules differ; compare
        // customRules() to see the contents.
        QCOMPARE(a.addCustomRule(proxyExample), a.addCustomRule(directExample));
        // Equal objects must hash alike, so the hash may not depend on the contents of the rules
        // either.
        QCOMPARE(qHash(a.addCustomRule(proxyExample)), qHash(a.addCustomRule(directExample)));
        QVERIFY(!(a.addCustomRule(proxyExample) == a));
        QVERIFY(!(a.copyWith({.splitMode = QStringLiteral("custom")}) == a));
    }

    void textForm()
    {
        // Lists appear as their counts and a missing server id as null.
        QCOMPARE(AppSettings().toString(), "AppSettings(splitTunneling: false, splitMode: vpn_only, lastServerId: null, "
                                           "splitTunnelApps: 0, customRules: 0, notifications: true, language: ru, darkMode: true)");
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
