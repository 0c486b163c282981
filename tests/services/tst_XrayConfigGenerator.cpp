/*
 * Compares generated core configurations with stored JSON fixtures. The rows start mostly from
 * reality(), change the fields under test and name the part of the document to look at.
 * matchesFixture generates the document, cuts that part out with a JSON pointer and compares it
 * with the fixture, both printed as compact text. The remaining tests cover the DNS list, an empty
 * set of custom rules, the indented output, and how a config is read from a link and compared.
 */
#include <QFile>
#include <QTest>

#include "services/XrayConfigGenerator.h"
#include "utils/JsonFields.h"

namespace {
// Handed to the generator as its last argument; the row for xhttp defaults expects it as the host
// when the server gives none.
const QString placeholder = QStringLiteral("placeholder.example");

// The base config of most rows. It must also stay equal to what the link in
// configFromServerAndEquality is read into, so a change here touches the fixtures and that test.
VlessConfig reality()
{
    VlessConfig c;
    c.id = QStringLiteral("user-1");
    c.address = QStringLiteral("de1.example.net");
    c.port = 443;
    c.security = QStringLiteral("reality");
    c.flow = QStringLiteral("xtls-rprx-vision");
    c.sni = QStringLiteral("www.example.com");
    c.publicKey = QStringLiteral("PBK");
    c.shortId = QStringLiteral("ab12");
    c.network = QStringLiteral("tcp");
    c.protocol = QStringLiteral("vless");
    return c;
}

// Passed for every matchesFixture row, whatever its mode, which is how the rows show that other
// modes ignore custom rules. The last value has capitals and outer spaces, so the fixture pins
// what becomes of them.
QList<CustomRouteRule> customRules()
{
    return {{CustomRuleType::cidr, CustomRuleAction::proxy, QStringLiteral("10.1.0.0/16")},
            {CustomRuleType::domain, CustomRuleAction::direct, QStringLiteral("example.com")},
            {CustomRuleType::domain, CustomRuleAction::proxy, QStringLiteral(" Exact Value ")}};
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VEXLORA_TEST_DATA_DIR "/xray/") + name);
    // A helper that returns a value cannot use QVERIFY, which returns nothing on failure, so a
    // missing file ends the whole program.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    // Parsing and printing again removes the fixture's own indentation, so the files can be laid
    // out for reading.
    return JsonFields::toCompactText(JsonFields::parse(file.readAll()));
}
} // namespace

// Lets a config travel through addColumn and QFETCH. It has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(VlessConfig)

class TestXrayConfigGenerator : public QObject
{
    Q_OBJECT

private slots:
    void matchesFixture_data()
    {
        QTest::addColumn<VlessConfig>("config");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("pointer"); // the part compared with the fixture
        QTest::addColumn<QString>("fixture");

        // An empty JSON pointer means the whole document.
        QTest::newRow("whole document, vpn only, reality") << reality() << "vpn_only" << "" << "document_vpn_only_reality.json";
        QTest::newRow("custom rules before the private ranges") << reality() << "custom" << "/routing/rules" << "rules_custom.json";
        QTest::newRow("russian direct blocks ads") << reality() << "russian_direct" << "/routing/rules" << "rules_russian_direct.json";
        QTest::newRow("custom rules ignored in vpn only") << reality() << "vpn_only" << "/routing/rules" << "rules_default.json";
        QTest::newRow("unknown mode routes as vpn only") << reality() << "turbo" << "/routing/rules" << "rules_default.json";

        // The key and short id of the reality base stay set, so they would show up in the
        // comparison if they reached the tls stream settings.
        VlessConfig tlsTcp = reality();
        tlsTcp.security = QStringLiteral("tls");
        QTest::newRow("tls over tcp has no tls settings") << tlsTcp << "vpn_only" << "/outbounds/0/streamSettings" << "stream_tls_tcp.json";

        VlessConfig tlsXhttp = tlsTcp;
        tlsXhttp.network = QStringLiteral("xhttp");
        tlsXhttp.sni = QStringLiteral("cdn.example.net");
        tlsXhttp.fingerprint = QStringLiteral("firefox");
        tlsXhttp.path = QStringLiteral("/dl");
        tlsXhttp.hosts = QStringList{"a.example", "b.example"};
        tlsXhttp.mode = QStringLiteral("packet-up");
        tlsXhttp.headers = ServerModel::HeaderList{{"X-Real", "1"}, {"Y", "z"}};
        QTest::newRow("tls over xhttp, first host only") << tlsXhttp << "vpn_only" << "/outbounds/0/streamSettings" << "stream_tls_xhttp.json";

        VlessConfig xhttpDefaults = reality();
        xhttpDefaults.security = QStringLiteral("none");
        xhttpDefaults.network = QStringLiteral("xhttp");
        // The lists are set but empty, so there is no first host to take and the placeholder is
        // expected.
        xhttpDefaults.hosts = QStringList{};
        xhttpDefaults.headers = ServerModel::HeaderList{};
        QTest::newRow("xhttp defaults and placeholder host") << xhttpDefaults << "vpn_only" << "/outbounds/0/streamSettings" << "stream_xhttp_defaults.json";

        VlessConfig grpc = reality();
        grpc.network = QStringLiteral("grpc");
        grpc.fingerprint = QStringLiteral("safari");
        grpc.sni = QStringLiteral("s.example");
        grpc.publicKey.clear();
        grpc.shortId.clear();
        QTest::newRow("other transport gets no transport settings") << grpc << "vpn_only" << "/outbounds/0/streamSettings" << "stream_reality_grpc.json";

        // Built from nothing, not from reality(), so no vless field is carried over. The whole
        // outbound is compared because the protocol settings differ too, not just the stream.
        VlessConfig trojan;
        trojan.protocol = QStringLiteral("trojan");
        trojan.address = trojan.sni = QStringLiteral("t.example");
        trojan.port = 443;
        trojan.security = QStringLiteral("tls");
        trojan.network = QStringLiteral("ws");
        trojan.password = QStringLiteral("secret");
        QTest::newRow("trojan with tls") << trojan << "vpn_only" << "/outbounds/0" << "outbound_trojan_tls.json";

        VlessConfig shadowsocks;
        shadowsocks.protocol = QStringLiteral("shadowsocks");
        shadowsocks.address = QStringLiteral("ss.example");
        shadowsocks.port = 8388;
        // For this protocol the field holds the cipher's name instead of a transport security.
        shadowsocks.security = QStringLiteral("chacha20-ietf-poly1305");
        QTest::newRow("shadowsocks uses security as its method") << shadowsocks << "vpn_only" << "/outbounds/0" << "outbound_shadowsocks.json";
    }

    void matchesFixture()
    {
        QFETCH(VlessConfig, config);
        QFETCH(QString, mode);
        QFETCH(QString, pointer);
        QFETCH(QString, fixture);
        const Json document = XrayConfigGenerator::generateConfig(config, customRules(), QStringLiteral("1.1.1.1"), splitModeFromText(mode), placeholder);
        // The checked access throws when the pointer leads nowhere, so a missing part fails the
        // row instead of comparing as null.
        const Json part = document.at(Json::json_pointer(pointer.toStdString()));
        // The local variable fixture hides the function of that name, hence the leading colons.
        QCOMPARE(JsonFields::toCompactText(part), ::fixture(fixture));
    }

    void dnsListAlwaysEndsWithCloudflare()
    {
        const Json document = XrayConfigGenerator::generateConfig(reality(), {}, QStringLiteral("8.8.8.8"), SplitMode::vpnOnly, placeholder);
        QCOMPARE(JsonFields::toCompactText(document["dns"]), QByteArray("{\"servers\":[\"8.8.8.8\",\"1.1.1.1\"]}"));
    }

    void customModeWithoutRulesHasTheDefaultRules()
    {
        const Json document = XrayConfigGenerator::generateConfig(reality(), {}, QStringLiteral("1.1.1.1"), SplitMode::custom, placeholder);
        QCOMPARE(JsonFields::toCompactText(document["routing"]["rules"]), fixture("rules_default.json"));
    }

    void writtenIndentedWithCyrillicUnescaped()
    {
        const QByteArray text = JsonFields::toIndentedText(
            XrayConfigGenerator::generateConfig(reality(), {}, QStringLiteral("1.1.1.1"), SplitMode::russianDirect, placeholder));
        QVERIFY(text.contains("regexp:.*\\\\.рф$"));
        // The document also holds dns, yet log comes first: keys keep the order in which they were
        // added and are not sorted.
        QVERIFY(text.startsWith("{\n  \"log\": {\n    \"loglevel\": \"warning\"\n  },"));
    }

    void configFromServerAndEquality()
    {
        const ServerModel server = ServerModel::fromVlessLink(
            "vless://user-1@de1.example.net:443?security=reality&sni=www.example.com&pbk=PBK&sid=ab12&flow=xtls-rprx-vision");
        const VlessConfig config = VlessConfig::fromServer(server);
        QCOMPARE(config, reality());
        // The link names no fingerprint, so this is the default.
        QCOMPARE(config.fingerprint, "chrome");
        QCOMPARE(config.toString(), "VlessConfig(address: de1.example.net:443, sni: www.example.com, security: reality)");
        VlessConfig other = config;
        // Hosts and network take no part in equality, while mode does. The hash has to follow the
        // same choice, because equal configs must have equal hashes to work as QHash keys.
        other.hosts = QStringList{"x"};
        other.network = QStringLiteral("grpc");
        QCOMPARE(other, config);
        QCOMPARE(qHash(other), qHash(config));
        other.mode = QStringLiteral("auto");
        QVERIFY(!(other == config));
    }
};

QTEST_GUILESS_MAIN(TestXrayConfigGenerator)
#include "tst_XrayConfigGenerator.moc"
