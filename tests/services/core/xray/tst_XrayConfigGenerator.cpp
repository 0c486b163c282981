/*
 * Checks the JSON configuration that generateConfig builds for the core from a server's
 * parameters, custom rules, a DNS address and a routing mode. Two table-driven tests do most of
 * the work: one compares parts of the document with stored fixtures, the other starts from share
 * links and compares with text written in the table. Both pick the part by a JSON pointer and
 * compare compact texts, so the order of keys counts and the layout does not. No core is started
 * here.
 */
#include <QFile>
#include <QTest>

#include "services/core/xray/XrayConfigGenerator.h"
#include "utils/JsonFields.h"

namespace {
// Handed to generateConfig for servers that name no host. It appears in the expected text of the
// row with the malformed extra, whose link gives a path but no host.
const QString placeholder = QStringLiteral("placeholder.example");

// The base of most rows, which copy it and change the fields they are about.
// configFromServerAndEquality expects a parsed link to equal it, so a change here also touches
// that link and the fixtures.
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

// matchesFixture passes these rules to all its rows, whatever the mode, so a mode that should
// ignore them is tested with rules present. The third value has capitals and outer spaces, to pin
// down how such text is written.
QList<CustomRouteRule> customRules()
{
    return {{CustomRuleType::cidr, CustomRuleAction::proxy, QStringLiteral("10.1.0.0/16")},
            {CustomRuleType::domain, CustomRuleAction::direct, QStringLiteral("example.com")},
            {CustomRuleType::domain, CustomRuleAction::proxy, QStringLiteral(" Exact Value ")}};
}

// Parsing and writing again removes the file's own layout, so a fixture can be indented for
// reading while its key order still counts. A missing file stops the whole program through qFatal,
// since an empty text would show up as a puzzling difference.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(VEXLORA_TEST_DATA_DIR "/xray/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return JsonFields::toCompactText(JsonFields::parse(file.readAll()));
}
} // namespace

// Makes the type known to Qt's meta-object system, through which a test table holds its cells.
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

        // The empty pointer selects the whole document, so this row guards the parts that the
        // other rows leave out, such as the log section.
        QTest::newRow("whole document, vpn only, reality") << reality() << "vpn_only" << "" << "document_vpn_only_reality.json";
        QTest::newRow("custom rules before the private ranges") << reality() << "custom" << "/routing/rules" << "rules_custom.json";
        QTest::newRow("russian direct blocks ads") << reality() << "russian_direct" << "/routing/rules" << "rules_russian_direct.json";
        QTest::newRow("custom rules ignored in vpn only") << reality() << "vpn_only" << "/routing/rules" << "rules_default.json";
        // splitModeFromText turns the text into a mode before the generator sees it, so the
        // generator is handed a valid SplitMode even for "turbo".
        QTest::newRow("unknown mode routes as vpn only") << reality() << "turbo" << "/routing/rules" << "rules_default.json";

        // Still holds the key and short id from reality(), so the fixture also fixes what becomes
        // of them when the security is tls.
        VlessConfig tlsTcp = reality();
        tlsTcp.security = QStringLiteral("tls");
        QTest::newRow("tls over tcp has its tls settings") << tlsTcp << "vpn_only" << "/outbounds/0/streamSettings" << "stream_tls_tcp.json";

        // Built on tlsTcp, with values unlike the defaults (firefox, not chrome), so a field lost
        // on the way cannot hide behind its default. Of the two hosts, a.example is the one
        // expected.
        VlessConfig tlsXhttp = tlsTcp;
        tlsXhttp.network = QStringLiteral("xhttp");
        tlsXhttp.sni = QStringLiteral("cdn.example.net");
        tlsXhttp.fingerprint = QStringLiteral("firefox");
        tlsXhttp.path = QStringLiteral("/dl");
        tlsXhttp.hosts = QStringList{"a.example", "b.example"};
        tlsXhttp.mode = QStringLiteral("packet-up");
        tlsXhttp.headers = ServerModel::HeaderList{{"X-Real", "1"}, {"Y", "z"}};
        QTest::newRow("tls over xhttp, first host only") << tlsXhttp << "vpn_only" << "/outbounds/0/streamSettings" << "stream_tls_xhttp.json";

        // Hosts and headers are set but empty, a case that a test for mere presence would miss.
        // The host then comes from the placeholder.
        VlessConfig xhttpDefaults = reality();
        xhttpDefaults.security = QStringLiteral("none");
        xhttpDefaults.network = QStringLiteral("xhttp");
        xhttpDefaults.hosts = QStringList{};
        xhttpDefaults.headers = ServerModel::HeaderList{};
        QTest::newRow("xhttp defaults and placeholder host") << xhttpDefaults << "vpn_only" << "/outbounds/0/streamSettings" << "stream_xhttp_defaults.json";

        // The network is grpc but no service name is set, so there is nothing to write for the
        // transport. linksReachTheCore has the row in which a link does give one.
        VlessConfig grpc = reality();
        grpc.network = QStringLiteral("grpc");
        grpc.fingerprint = QStringLiteral("safari");
        grpc.sni = QStringLiteral("s.example");
        grpc.publicKey.clear();
        grpc.shortId.clear();
        QTest::newRow("other transport gets no transport settings") << grpc << "vpn_only" << "/outbounds/0/streamSettings" << "stream_reality_grpc.json";

        // Starts from an empty VlessConfig, not from reality(), so no VLESS values are carried
        // over. The secret sits in password, and id stays unset.
        VlessConfig trojan;
        trojan.protocol = QStringLiteral("trojan");
        trojan.address = trojan.sni = QStringLiteral("t.example");
        trojan.port = 443;
        trojan.security = QStringLiteral("tls");
        trojan.network = QStringLiteral("ws");
        trojan.password = QStringLiteral("secret");
        QTest::newRow("trojan with tls") << trojan << "vpn_only" << "/outbounds/0" << "outbound_trojan_tls.json";

        // For this protocol the security field holds the cipher name and not a transport security
        // such as tls. Code that reads the field has to look at the protocol first.
        VlessConfig shadowsocks;
        shadowsocks.protocol = QStringLiteral("shadowsocks");
        shadowsocks.address = QStringLiteral("ss.example");
        shadowsocks.port = 8388;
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
        // at() throws when the pointer leads nowhere, so a missing part ends the test and is not
        // compared as null.
        const Json part = document.at(Json::json_pointer(pointer.toStdString()));
        // The leading :: is needed because the fetched variable of the same name hides the
        // fixture() function.
        QCOMPARE(JsonFields::toCompactText(part), ::fixture(fixture));
    }

    // Every parameter of a share link reaches the core where its configuration reads it
    // (field names from Xray's configuration documentation: transports/tls, reality, raw,
    // websocket, httpupgrade, grpc, xhttp, transport's finalmask, outbounds/vless);
    // absent ones write nothing.
    void linksReachTheCore_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("pointer");
        // Compact JSON text, so a plain string keeps its quotes: an encryption of none is expected
        // as "none" with the quotation marks.
        QTest::addColumn<QByteArray>("expected");
        // Ends with the question mark, so rows append the query directly. Query values are
        // percent-encoded: alpn=h2%2Chttp%2F1.1 is decoded to h2,http/1.1 and then split into the
        // array ["h2","http/1.1"], whereas the comma in vcn stays inside one string.
        const QString u = QStringLiteral("vless://6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f@203.0.113.9:443?");
        const QString stream = QStringLiteral("/outbounds/0/streamSettings");
        // outbounds/vless: users[].encryption, "none" when absent
        QTest::newRow("encryption") << u + "security=tls&encryption=mlkem768x25519plus.native.0rtt.abc"
                                    << "/outbounds/0/settings/vnext/0/users/0/encryption"
                                    << QByteArray(R"("mlkem768x25519plus.native.0rtt.abc")");
        QTest::newRow("no encryption") << u + "security=tls" << "/outbounds/0/settings/vnext/0/users/0/encryption"
                                       << QByteArray(R"("none")");
        // transports/tls over TCP: serverName, verifyPeerCertByName, alpn (array), fingerprint,
        // pinnedPeerCertSha256, echConfigList; no allowInsecure
        QTest::newRow("tls over tcp, every field")
            << u + "security=tls&sni=cdn.example.net&fp=firefox&alpn=h2%2Chttp%2F1.1&vcn=a.example%2Cb.example"
                   "&pcs=ab12cd&ech=AEX%2B%2Fw%3D%3D"
            << stream + "/tlsSettings"
            << QByteArray(R"({"serverName":"cdn.example.net","verifyPeerCertByName":"a.example,b.example","alpn":["h2","http/1.1"],)"
                          R"("fingerprint":"firefox","pinnedPeerCertSha256":"ab12cd","echConfigList":"AEX+/w=="})");
        QTest::newRow("tls, address only") << u + "security=tls&fp=chrome" << stream + "/tlsSettings"
                                           << QByteArray(R"({"fingerprint":"chrome"})");
        // reality: spiderX and mldsa65Verify only when given
        QTest::newRow("reality, spiderX and mldsa65Verify")
            << u + "security=reality&sni=www.example.com&pbk=PBK&sid=ab&spx=%2Fpath%3Fq&pqv=MLDSA" << stream + "/realitySettings"
            << QByteArray(R"({"show":false,"fingerprint":"chrome","serverName":"www.example.com","publicKey":"PBK","shortId":"ab",)"
                          R"("spiderX":"/path?q","mldsa65Verify":"MLDSA"})");
        // transports/raw: header type "http", request.path and request.headers.Host arrays
        QTest::newRow("tcp http header") << u + "security=none&type=tcp&headerType=http&path=%2Fa&host=h1.example%2Ch2.example"
                                         << stream + "/tcpSettings"
                                         << QByteArray(R"({"header":{"type":"http","request":{"path":["/a"],"headers":{"Host":["h1.example","h2.example"]}}}})");
        // The section is written here although the link gives no header: the type none is stated
        // outright.
        QTest::newRow("tcp without header") << u + "security=none&type=tcp" << stream + "/tcpSettings"
                                            << QByteArray(R"({"header":{"type":"none"}})");
        // transports/websocket and httpupgrade: path, host
        QTest::newRow("ws") << u + "security=tls&type=ws&path=%2Fws%3Fed%3D2048&host=ws.example" << stream + "/wsSettings"
                            << QByteArray(R"({"path":"/ws?ed=2048","host":"ws.example"})");
        QTest::newRow("httpupgrade") << u + "security=tls&type=httpupgrade&path=%2Fup&host=up.example" << stream + "/httpupgradeSettings"
                                     << QByteArray(R"({"path":"/up","host":"up.example"})");
        // transports/grpc: serviceName, multiMode, authority
        QTest::newRow("grpc") << u + "security=tls&type=grpc&serviceName=svc&mode=multi&authority=auth.example"
                              << stream + "/grpcSettings"
                              << QByteArray(R"({"serviceName":"svc","multiMode":true,"authority":"auth.example"})");
        // transports/xhttp: extra, an object as given; a malformed one left out
        QTest::newRow("xhttp extra") << u + "security=tls&type=xhttp&path=%2Fx&extra=%7B%22xmux%22%3A%7B%22maxConcurrency%22%3A%2216-32%22%7D%7D"
                                     << stream + "/xhttpSettings/extra"
                                     << QByteArray(R"({"xmux":{"maxConcurrency":"16-32"}})");
        // Compares the whole section to show that only the broken value is dropped. The path comes
        // from the link, the host from the placeholder, and the mode falls back to stream-up.
        QTest::newRow("xhttp, malformed extra") << u + "security=tls&type=xhttp&path=%2Fx&extra=%7Bbroken"
                                                << stream + "/xhttpSettings"
                                                << QByteArray(R"({"path":"/x","host":"placeholder.example","mode":"stream-up"})");
        // transport: finalmask, an object as given
        QTest::newRow("finalmask") << u + "security=tls&fm=%7B%22udp%22%3A%5B%5D%7D" << stream + "/finalmask"
                                   << QByteArray(R"({"udp":[]})");
    }
    // Follows a link through the whole chain: text to ServerModel, to VlessConfig, to the
    // document. This catches a parameter lost at any of these steps, which matchesFixture cannot,
    // as it fills VlessConfig by hand.
    void linksReachTheCore()
    {
        QFETCH(QString, link);
        QFETCH(QString, pointer);
        QFETCH(QByteArray, expected);
        const VlessConfig config = VlessConfig::fromServer(ServerModel::fromVlessLink(link));
        const Json document = XrayConfigGenerator::generateConfig(config, {}, QStringLiteral("1.1.1.1"), SplitMode::vpnOnly,
                                                                  placeholder);
        const Json::json_pointer at(pointer.toStdString());
        // Checked first so that a missing part is reported by its pointer; the at() below would
        // throw instead.
        QVERIFY2(document.contains(at), qPrintable(pointer));
        QCOMPARE(JsonFields::toCompactText(document.at(at)), expected);
    }

    // What a link leaves out is not written.
    void absentParametersWriteNothing()
    {
        const VlessConfig config = VlessConfig::fromServer(ServerModel::fromVlessLink(
            QStringLiteral("vless://6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f@203.0.113.9:443?security=reality&pbk=P&sid=s&sni=a.example")));
        // The link gives no transport type, so the section shows what is written for a bare
        // REALITY server.
        const Json stream = XrayConfigGenerator::generateConfig(config, {}, QStringLiteral("1.1.1.1"), SplitMode::vpnOnly, placeholder)
                                .at(Json::json_pointer("/outbounds/0/streamSettings"));
        for (const char *key : {"tlsSettings", "finalmask", "wsSettings", "grpcSettings"})
            QVERIFY2(!stream.contains(key), key);
        // Reads through realitySettings with at(), so that section must exist for the two optional
        // keys to be looked for in it.
        for (const char *key : {"spiderX", "mldsa65Verify"})
            QVERIFY2(!stream.at("realitySettings").contains(key), key);
    }

    void dnsListAlwaysEndsWithCloudflare()
    {
        const Json document = XrayConfigGenerator::generateConfig(reality(), {}, QStringLiteral("8.8.8.8"), SplitMode::vpnOnly, placeholder);
        QCOMPARE(JsonFields::toCompactText(document["dns"]), QByteArray("{\"servers\":[\"8.8.8.8\",\"1.1.1.1\"]}"));
    }

    void customModeWithoutRulesHasTheDefaultRules()
    {
        // Custom mode with an empty list has to give the rules of vpn only, read from the same
        // fixture, and not an empty rule list.
        const Json document = XrayConfigGenerator::generateConfig(reality(), {}, QStringLiteral("1.1.1.1"), SplitMode::custom, placeholder);
        QCOMPARE(JsonFields::toCompactText(document["routing"]["rules"]), fixture("rules_default.json"));
    }

    void writtenIndentedWithCyrillicUnescaped()
    {
        const QByteArray text = JsonFields::toIndentedText(
            XrayConfigGenerator::generateConfig(reality(), {}, QStringLiteral("1.1.1.1"), SplitMode::russianDirect, placeholder));
        QVERIFY(text.contains("regexp:.*\\\\.рф$"));
        // Pins the indent of two spaces and the place of log at the top, which shows that keys
        // keep the order in which they were written.
        QVERIFY(text.startsWith("{\n  \"log\": {\n    \"loglevel\": \"warning\"\n  },"));
    }

    void configFromServerAndEquality()
    {
        const ServerModel server = ServerModel::fromVlessLink(
            "vless://user-1@de1.example.net:443?security=reality&sni=www.example.com&pbk=PBK&sid=ab12&flow=xtls-rprx-vision");
        const VlessConfig config = VlessConfig::fromServer(server);
        // This comparison uses the type's own ==, which passes over some fields, as the lines
        // below show.
        QCOMPARE(config, reality());
        // The link has no fp, so chrome is the default. It is checked separately because reality()
        // doesn't set the fingerprint itself.
        QCOMPARE(config.fingerprint, "chrome");
        QCOMPARE(config.toString(), "VlessConfig(address: de1.example.net:443, sni: www.example.com, security: reality)");
        // Hosts and network take no part in equality, so changing them leaves the objects equal.
        // Equal objects must have equal hashes, so == and qHash have to use matching fields. The
        // mode does count, as the last check shows.
        VlessConfig other = config;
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
