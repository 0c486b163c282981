#include <QRegularExpression>
#include <QTest>

#include "models/VlessConfig.h"

#include "models/ServerModel.h"
#include "utils/FormatError.h"
#include "utils/JsonFields.h"

namespace {
// The regional indicators D and E, which together display as the German flag. In links the same
// pair appears as %F0%9F%87%A9%F0%9F%87%AA, its percent-encoded UTF-8.
const QString germanFlag = QStringLiteral("\U0001F1E9\U0001F1EA");

// The view borrows the text without copying it, so the argument must outlive the call, as a string
// literal does.
Json parse(const char *text) { return JsonFields::parse(QByteArrayView(text)); }

ServerModel fromLink(const QString &link) { return ServerModel::fromVlessLink(link); }
} // namespace

class TestServerModel : public QObject
{
    Q_OBJECT

private slots:
    void badLinksFailWithTheirReason_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("message");
        // Each expected message is only a beginning. The parts after the prefix tell the causes
        // apart, so a row also fails when the link is refused for the wrong reason.
        const QString prefix = QStringLiteral("Failed to parse vless link: ");
        const QString mustStart = prefix + "Invalid vless link: must start with vless://";
        const QString noUuid = prefix + "Invalid vless link: missing UUID";
        const QString badAddress = prefix + "Invalid vless link: invalid address or port";
        const QString badUri = prefix + "Invalid URI";
        // User id, host and port are all missing here, and the user id is the one reported.
        QTest::newRow("bare prefix") << "vless://" << noUuid;
        // The scheme is matched with its case, although URI schemes in general ignore it.
        QTest::newRow("upper-case scheme") << "VLESS://u@host:443" << mustStart;
        QTest::newRow("other scheme") << "trojan://u@host:443" << mustStart;
        QTest::newRow("empty") << "" << mustStart;
        // Without an @ there is no user id, and the host is not taken for one. An @ with nothing
        // before it gives the same error.
        QTest::newRow("no user id") << "vless://host.example:443" << noUuid;
        QTest::newRow("empty user id") << "vless://@host.example:443" << noUuid;
        // There is no default port: a link that leaves it out is refused, and so is one that ends
        // in a bare colon.
        QTest::newRow("no port") << "vless://uuid@host.example" << badAddress;
        QTest::newRow("empty port") << "vless://uuid@host.example:" << badAddress;
        QTest::newRow("port zero") << "vless://uuid@host.example:0" << badAddress;
        // One above the largest port, 65535.
        QTest::newRow("port too large") << "vless://uuid@host.example:65536" << badAddress;
        // This number does not fit in 64 bits. It must fail like any other port out of range and
        // not wrap round to a valid one.
        QTest::newRow("port overflows") << "vless://uuid@host.example:99999999999999999999" << badAddress;
        QTest::newRow("no host") << "vless://uuid@:443" << badAddress;
        // Letters break the syntax of the URI, so the error differs from that for a number out of
        // range.
        QTest::newRow("letters in port") << "vless://uuid@host.example:44x3" << badUri;
        QTest::newRow("unclosed IPv6") << "vless://uuid@[::1:443" << badUri;
        QTest::newRow("bad IPv6") << "vless://uuid@[::zz]:443" << badUri;
        // Space inside the brackets must not be trimmed away, at either end and whatever its kind:
        // this row and the next three cover a plain space, a tab and a no-break space.
        QTest::newRow("IPv6 with a leading space") << "vless://uuid@[ ::1]:443" << badUri;
        QTest::newRow("IPv6 with a trailing space") << "vless://uuid@[2001:db8::1 ]:443" << badUri;
        QTest::newRow("IPv6 with a tab") << "vless://uuid@[::1\t]:443" << badUri;
        QTest::newRow("IPv6 with a no-break space") << QStringLiteral("vless://uuid@[\u00A0::1]:443") << badUri;
        // %25 is an escaped percent sign, the way a URI writes an IPv6 zone. Addresses with a zone
        // are refused.
        QTest::newRow("IPv6 with a zone") << "vless://uuid@[fe80::1%25eth0]:443" << badUri;
        QTest::newRow("space in user id") << "vless://uu id@host.example:443" << badUri;
        QTest::newRow("second @ in host") << "vless://a@b@host.example:443" << badUri;
        // The byte FF cannot occur in UTF-8. In the query this fails the link, while in the
        // fragment the text is merely kept undecoded.
        QTest::newRow("query not UTF-8") << "vless://uuid@host.example:443?sni=%FF" << badUri;
    }

    void badLinksFailWithTheirReason()
    {
        QFETCH(QString, link);
        QFETCH(QString, message);
        try {
            fromLink(link);
            QFAIL("parsed a bad link");
        } catch (const FormatError &e) {
            // Only the start is compared, which leaves the message free to add details. The full
            // message is printed when the check fails.
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
            // The user id must not appear in the error text. The rows whose link contains "uuid@"
            // are the ones that put this to the test.
            QVERIFY(!e.message().contains(QLatin1String("uuid@")));
        }
    }

    void fragmentGivesRegionAndFlag_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("flag"); // empty: none
        // The flag is split off and the space behind it dropped, which leaves "Frankfurt" as the
        // region.
        QTest::newRow("encoded flag, space, city") << "#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt" << "Frankfurt" << germanFlag;
        // A flag need not be percent-encoded. Both spaces after it go, but the one inside "Berlin
        // 2" stays.
        QTest::newRow("raw flag and city") << "#" + germanFlag + "  Berlin 2" << "Berlin 2" << germanFlag;
        // With nothing left after the flag the region falls back to "Unknown", and the flag is
        // still kept.
        QTest::newRow("only a flag") << "#" + germanFlag << "Unknown" << germanFlag;
        QTest::newRow("no fragment") << "" << "Unknown" << "";
        QTest::newRow("empty fragment") << "#" << "Unknown" << "";
        QTest::newRow("blank fragment") << "#%20%20" << "Unknown" << "";
        // One malformed escape leaves the whole fragment as it was, so even the valid %20 is not
        // decoded.
        QTest::newRow("malformed escape kept undecoded") << "#100%ZZ%20fast" << "100%ZZ%20fast" << "";
        // The escape is well formed, but its byte is not UTF-8; the result is the same as for a
        // malformed one.
        QTest::newRow("invalid UTF-8 kept undecoded") << "#%FF%20x" << "%FF%20x" << "";
        // Plus means a space only in the query, as queryParametersAreFormDecoded shows.
        QTest::newRow("plus stays plus") << "#A+B" << "A+B" << "";
        QTest::newRow("text after second hash ignored") << "#Paris#ignored" << "Paris" << "";
        // A flag counts only at the very start; anywhere else it is part of the region's text.
        QTest::newRow("flag not first") << "#Berlin%20" + germanFlag << "Berlin " + germanFlag << "";
        // ZZ is no listed country, yet the pair is accepted: a link's flag is not looked up in a
        // list of countries.
        QTest::newRow("any two indicators are a flag") << "#\U0001F1FF\U0001F1FF%20Nowhere" << "Nowhere"
                                                       << QStringLiteral("\U0001F1FF\U0001F1FF");
    }

    void fragmentGivesRegionAndFlag()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, region);
        QFETCH(QString, flag);
        // The column brings its own #, so that a link without a fragment and one with an empty
        // fragment are different rows.
        const ServerModel server = fromLink("vless://uuid-1@host.example.com:443?security=none" + fragment);
        QCOMPARE(server.region(), region);
        // A QString column cannot say "no value", so an empty text stands for an absent flag. The
        // country code must then be absent too, since it comes from the flag.
        if (flag.isEmpty()) {
            QVERIFY(!server.flag_emoji());
            QVERIFY(!server.country_code());
        } else {
            QCOMPARE(server.flag_emoji(), flag);
            // Two letters such as "DE", not the flag itself, which takes four UTF-16 units.
            QCOMPARE(server.country_code()->size(), 2);
        }
    }

    void linkFieldsAndDefaults()
    {
        // The link has no query, so what is checked below beyond its own parts are defaults. The
        // capitals in the host are there for the lower-casing.
        const QString link = QStringLiteral("vless://uuid-1@Host.Example.COM:443#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt");
        const ServerModel s = fromLink(link);
        QCOMPARE(s.uuid(), "uuid-1");
        QCOMPARE(s.address(), "host.example.com");
        QCOMPARE(s.port(), 443);
        QCOMPARE(s.country_code(), "DE");
        QCOMPARE(s.protocol(), "vless");
        QCOMPARE(s.security(), "reality");
        QCOMPARE(s.type(), "tcp");
        QCOMPARE(s.fingerprint(), "chrome");
        // Flow and SNI default to an empty text, unlike the optional fields further down, which
        // have no value at all.
        QCOMPARE(s.flow(), QString());
        QCOMPARE(s.sni(), QString());
        // The link is kept exactly as given, with the capitals that address() no longer has.
        QCOMPARE(s.vless_link(), link);
        QVERIFY(!s.password() && !s.alpn() && !s.ping() && !s.is_favorite());
        QVERIFY(!s.xhttp_path() && !s.xhttp_hosts() && !s.xhttp_mode() && !s.xhttp_headers());
    }

    void queryParametersAreFormDecoded()
    {
        // Mixes in things the parser must pass over: a path after the port, a parameter without a
        // value and a value without a name.
        const ServerModel s = fromLink(QStringLiteral(
            "vless://uuid-1@[2001:DB8::1]:8443/path?security=tls&sni=a.example&pbk=PUB%2Bkey&sid=ab12"
            "&flow=xtls-rprx-vision&fp=firefox&fp=safari&spx=%2F&empty&=dropped#x"));
        // The address loses its brackets and is lower-cased like a host name.
        QCOMPARE(s.address(), "2001:db8::1");
        QCOMPARE(s.port(), 8443);
        QCOMPARE(s.security(), "tls");
        QCOMPARE(s.sni(), "a.example");
        // An escaped plus stays a plus. Keys can contain one, and turning it into a space would
        // spoil them.
        QCOMPARE(s.public_key(), "PUB+key");
        QCOMPARE(s.short_id(), "ab12");
        QCOMPARE(s.flow(), "xtls-rprx-vision");
        QCOMPARE(s.fingerprint(), "safari"); // the last value wins
        // In the query both a bare + and %20 stand for a space.
        QCOMPARE(fromLink("vless://u@host.example:1?sni=a+b%20c").sni(), "a b c");
    }

    // Path and hosts are any transport's (TCP's HTTP header, WebSocket, HTTPUpgrade); the
    // mode and the headers XHTTP's.
    void transportParameters()
    {
        // The link names no type, so it is TCP: path and host are kept, while mode and the header
        // parameter are dropped.
        const ServerModel tcp = fromLink("vless://uuid-1@host.example:443?path=/p&host=a.example&mode=auto&header_X=1");
        QCOMPARE(tcp.type(), "tcp");
        QCOMPARE(tcp.xhttp_path(), "/p");
        QCOMPARE(tcp.xhttp_hosts(), QStringList{"a.example"});
        QVERIFY(!tcp.xhttp_mode() && !tcp.xhttp_headers());

        const ServerModel bare = fromLink("vless://uuid-1@host.example:443?type=xhttp");
        // Only the mode has a default for XHTTP; path, hosts and headers stay absent when the link
        // does not give them.
        QCOMPARE(bare.xhttp_mode(), "stream-up");
        QVERIFY(!bare.xhttp_path() && !bare.xhttp_hosts() && !bare.xhttp_headers());

        // Hosts are split at commas and trimmed, so "%20b.example" loses its space, but the two
        // commas at the end still yield two empty entries. Only names that start with header_
        // become headers, without that prefix and in the order of the link.
        const ServerModel full = fromLink("vless://uuid-1@host.example:443?type=xhttp&path=%2Fdl&host=a.example,%20b.example,,"
                                          "&mode=packet-up&header_X-Real=1%202&other=3&header_Y=z");
        QCOMPARE(full.xhttp_path(), "/dl");
        QCOMPARE(full.xhttp_hosts(), QStringList({"a.example", "b.example", "", ""}));
        QCOMPARE(full.xhttp_mode(), "packet-up");
        const ServerModel::HeaderList expected{{"X-Real", "1 2"}, {"Y", "z"}};
        QCOMPARE(full.xhttp_headers(), expected);

        const ServerModel emptyHost = fromLink("vless://uuid-1@host.example:443?type=xhttp&host=");
        // An empty host parameter gives no list at all, not a list with one empty entry.
        QVERIFY(!emptyHost.xhttp_hosts());
    }

    void idIsDistinctPerServerAndNeverFails()
    {
        // Host names of 12 or more characters once gave every server on the host one id.
        const ServerModel a = fromLink("vless://uuid-1@host.example.com:443");
        // This server differs from the first in user id and port, the next one in the port alone,
        // so host and user id together are not enough to share an id.
        const ServerModel b = fromLink("vless://uuid-2@host.example.com:8443");
        const ServerModel c = fromLink("vless://uuid-1@host.example.com:8443");
        QVERIFY(a.id() != b.id());
        QVERIFY(a.id() != c.id());
        // Pins the exact result. Ids are written into stored records, so another way of computing
        // them would no longer match what is already saved.
        QCOMPARE(a.id(), "A8ANwuSiecRQSDcw");

        // The shortest link once failed to parse.
        const ServerModel shortest = fromLink("vless://u@h:1");
        QCOMPARE(shortest.id(), "ztD1zEegrnOfKBRm");

        // Sixteen characters from the URL-safe Base64 alphabet, whatever the length of the link.
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{16}$"));
        QVERIFY(alphabet.match(shortest.id()).hasMatch());
        // The name and the parameters do not take part.
        QCOMPARE(fromLink("vless://uuid-1@host.example.com:443?sni=x#Other").id(), a.id());
    }

    void repeatedTextsAreSharedAndUnchanged()
    {
        // The two servers differ in host and region and have the other texts in common.
        QList<ServerModel> servers{
            fromLink("vless://same-user@a.example:443?security=reality&sni=cdn.example&pbk=KEY&fp=chrome#%F0%9F%87%A9%F0%9F%87%AA%20A"),
            fromLink("vless://same-user@b.example:443?security=reality&sni=cdn.example&pbk=KEY&fp=chrome#%F0%9F%87%A9%F0%9F%87%AA%20B")};
        const QList<ServerModel> before = servers;
        // Parsing gives each server its own buffer. Without this check the pointer comparisons
        // below could pass even if sharing did nothing.
        QVERIFY(servers[0].uuid().constData() != servers[1].uuid().constData());
        // One set has to serve the whole loop: the first server's texts go in, and the second
        // server takes over the equal ones it finds there.
        QSet<QString> seen;
        for (ServerModel &server : servers)
            server.shareTextsWith(seen);
        QCOMPARE(servers, before);
        QCOMPARE(servers[0].region(), "A");
        QCOMPARE(servers[1].address(), "b.example");
        // constData() returns an address, so this compares the buffers and not the characters:
        // equal pointers mean the text is held once.
        QCOMPARE(servers[0].uuid().constData(), servers[1].uuid().constData());
        QCOMPARE(servers[0].sni().constData(), servers[1].sni().constData());
        QCOMPARE(servers[0].public_key().constData(), servers[1].public_key().constData());
        QCOMPARE(servers[0].country_code()->constData(), servers[1].country_code()->constData());
    }

    void readsStoredJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        // These four fields are the required ones; the rows below remove them or give them a wrong
        // type.
        const QByteArray base = "\"id\":\"i\",\"address\":\"a.example\",\"port\":1,\"region\":\"R\"";
        const auto with = [&](const char *extra) { return "{" + base + "," + extra + "}"; };
        QTest::newRow("minimal") << "{" + base + "}" << true;
        // A JSON null counts as a missing key and gives the default, not an error.
        QTest::newRow("nulls give defaults") << with("\"uuid\":null,\"ping\":null,\"type\":null,\"is_favorite\":null") << true;
        QTest::newRow("missing port") << QByteArray("{\"id\":\"i\",\"address\":\"a\",\"region\":\"R\"}") << false;
        QTest::newRow("missing id") << QByteArray("{\"address\":\"a\",\"port\":1,\"region\":\"R\"}") << false;
        QTest::newRow("port as text") << QByteArray("{\"id\":\"i\",\"address\":\"a\",\"port\":\"1\",\"region\":\"R\"}") << false;
        // A fraction is refused, not rounded to a port.
        QTest::newRow("port as fraction") << QByteArray("{\"id\":\"i\",\"address\":\"a\",\"port\":1.5,\"region\":\"R\"}") << false;
        // 9999999999 is above 2147483647, the largest 32-bit int, and must fail instead of being
        // cut down.
        QTest::newRow("port beyond int") << QByteArray("{\"id\":\"i\",\"address\":\"a\",\"port\":9999999999,\"region\":\"R\"}") << false;
        QTest::newRow("ping as text") << with("\"ping\":\"12\"") << false;
        QTest::newRow("favourite as text") << with("\"is_favorite\":\"true\"") << false;
        // Hosts must be texts already. Header values are treated more leniently, see
        // headerValuesBecomeText.
        QTest::newRow("hosts not texts") << with("\"xhttp_hosts\":[1]") << false;
        QTest::newRow("hosts not a list") << with("\"xhttp_hosts\":\"a\"") << false;
        QTest::newRow("headers not an object") << with("\"xhttp_headers\":[]") << false;
        QTest::newRow("region as number") << QByteArray("{\"id\":\"i\",\"address\":\"a\",\"port\":1,\"region\":5}") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }

    void readsStoredJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        bool parsed = true;
        try {
            const ServerModel s = ServerModel::fromJson(JsonFields::parse(json));
            // Reached only by rows that parse. They leave these fields out or set them to null, so
            // the defaults must appear.
            QCOMPARE(s.protocol(), "vless");
            QCOMPARE(s.security(), "reality");
            QVERIFY(!s.is_favorite());
        } catch (const FormatError &) {
            parsed = false;
        }
        QCOMPARE(parsed, valid);
    }

    void storedFlagAndCountryFillEachOther_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hasCode");
        // The lookup ignores case, but the stored code keeps its own: it stays "de".
        QTest::newRow("lower-case listed code") << QByteArray("\"country_code\":\"de\"") << germanFlag << "de" << true;
        QTest::newRow("flag without code") << ("\"flag_emoji\":\"" + germanFlag.toUtf8() + "\"") << germanFlag << "DE" << true;
        // Next to a flag an empty code counts as missing and is filled in; without a flag, three
        // rows below, it stays empty.
        QTest::newRow("empty code, flag") << ("\"country_code\":\"\",\"flag_emoji\":\"" + germanFlag.toUtf8() + "\"")
                                          << germanFlag << "DE" << true;
        // A code outside the list gives no flag and is still kept as stored.
        QTest::newRow("code not listed") << QByteArray("\"country_code\":\"ZZ\"") << QString() << "ZZ" << true;
        QTest::newRow("empty code stays empty") << QByteArray("\"country_code\":\"\"") << QString() << "" << true;
        QTest::newRow("neither") << QByteArray("\"uuid\":\"u\"") << QString() << QString() << false;
    }

    void storedFlagAndCountryFillEachOther()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, flag);
        QFETCH(QString, code);
        // value_or() makes an absent code and an empty one look alike, so their difference needs a
        // column of its own.
        QFETCH(bool, hasCode);
        const ServerModel s = ServerModel::fromJson(
            JsonFields::parse("{\"id\":\"i\",\"address\":\"a\",\"port\":1,\"region\":\"R\"," + extra + "}"));
        QCOMPARE(s.flag_emoji().value_or(QString()), flag);
        QCOMPARE(s.country_code().has_value(), hasCode);
        QCOMPARE(s.country_code().value_or(QString()), code);
    }

    void writesKeysInOrderAndOmitsAbsentOnes()
    {
        // The empty country code is left out of the output like an absent one, while empty texts
        // such as uuid and flow are still written.
        const ServerModel minimal = ServerModel::fromJson(parse("{\"id\":\"i\",\"address\":\"a\",\"port\":1,\"region\":\"R\",\"country_code\":\"\"}"));
        QCOMPARE(JsonFields::toCompactText(minimal.toJson()),
                 QByteArray("{\"id\":\"i\",\"uuid\":\"\",\"address\":\"a\",\"port\":1,\"region\":\"R\",\"protocol\":\"vless\","
                            "\"security\":\"reality\",\"flow\":\"\",\"sni\":\"\",\"public_key\":\"\",\"short_id\":\"\",\"vless_link\":\"\","
                            "\"is_favorite\":false}"));

        // The keys stand in the order the writer uses, so reading and writing must give back the
        // same bytes. Header Z comes before A to show that headers keep their order and are not
        // sorted.
        const char *full = "{\"id\":\"i\",\"uuid\":\"u\",\"address\":\"a\",\"port\":1,\"region\":\"R\",\"flag_emoji\":\"🇩🇪\","
                           "\"country_code\":\"DE\",\"protocol\":\"vless\",\"password\":\"p\",\"security\":\"tls\",\"flow\":\"f\","
                           "\"sni\":\"s\",\"public_key\":\"k\",\"short_id\":\"d\",\"vless_link\":\"l\",\"type\":\"xhttp\","
                           "\"fingerprint\":\"chrome\",\"alpn\":\"h2\",\"xhttp_path\":\"/x\",\"xhttp_hosts\":[\"a\",\"b\"],"
                           "\"xhttp_mode\":\"auto\",\"xhttp_headers\":{\"Z\":\"1\",\"A\":\"2\"},\"ping\":12,\"is_favorite\":true}";
        QCOMPARE(JsonFields::toCompactText(ServerModel::fromJson(parse(full)).toJson()), QByteArray(full));
    }

    void headerValuesBecomeText()
    {
        // Numbers and booleans turn into their text, 12 into "12" and true into "true".
        const ServerModel s = ServerModel::fromJson(
            parse("{\"id\":\"i\",\"address\":\"a\",\"port\":1,\"region\":\"R\",\"xhttp_headers\":{\"n\":12,\"s\":\"x\",\"b\":true}}"));
        const ServerModel::HeaderList expected{{"n", "12"}, {"s", "x"}, {"b", "true"}};
        QCOMPARE(s.xhttp_headers(), expected);
    }

    void linkToJsonToRecordRoundTrip_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("reality") << "vless://uuid-1@host.example.com:443?security=reality&pbk=K&sid=1&sni=s&flow=xtls-rprx-vision"
                                    "#%F0%9F%87%A9%F0%9F%87%AA%20Frankfurt";
        QTest::newRow("xhttp") << "vless://uuid-1@[::1]:443?type=xhttp&host=a,b&path=/p&header_X=1#Name";
        QTest::newRow("no name") << "vless://u@h:1";
        // %EF%BB%BF is U+FEFF in UTF-8. At the start of a text a decoder may drop it as a byte
        // order mark, so it stands first in three different fields.
        QTest::newRow("escaped byte order marks") << "vless://u@h:1?sni=%EF%BB%BFs&path=%EF%BB%BF#%EF%BB%BFName";
        // The newer parameters: kept in the record, and back from its stored form.
        QTest::newRow("tls, encryption, certificate checks")
            << "vless://u@h:1?security=tls&encryption=mlkem768x25519plus.x&alpn=h2,http/1.1&ech=E&pcs=P&vcn=a,b#T";
        // The last parameter decodes to {"udp":[]}, a text with quotes of its own that must be
        // escaped inside the stored JSON and come back unchanged.
        QTest::newRow("reality extras and finalmask") << "vless://u@h:1?spx=%2Fs&pqv=Q&fm=%7B%22udp%22%3A%5B%5D%7D#R";
        QTest::newRow("grpc") << "vless://u@h:1?type=grpc&serviceName=svc&mode=multi&authority=a#G";
        QTest::newRow("tcp http header") << "vless://u@h:1?type=tcp&headerType=http&path=/a&host=x#H";
        QTest::newRow("xhttp extra") << "vless://u@h:1?type=xhttp&extra=%7B%22xmux%22%3A%7B%7D%7D#X";
    }

    void linkToJsonToRecordRoundTrip()
    {
        QFETCH(QString, link);
        // A link carries neither favourite nor ping, so both are set by hand to have them stored
        // as well.
        ServerModel original = fromLink(link).copyWith(true);
        original.setPing(42);
        const ServerModel back = ServerModel::fromJson(JsonFields::parse(JsonFields::toCompactText(original.toJson())));
        // Equality ignores ping, favourite and transport fields. The checks below cover these one
        // by one and through the JSON.
        QCOMPARE(back, original);
        QCOMPARE(back.ping(), 42);
        QVERIFY(back.is_favorite());
        QVERIFY(back.toJson() == original.toJson());
        QVERIFY(VlessConfig::fromServer(back).encryption == VlessConfig::fromServer(original).encryption);
    }

    void manyHeadersKeepFirstPositionAndLastValue()
    {
        // More headers than the parser scans for, with repeats near the end.
        QString link = QStringLiteral("vless://u@h:1?type=xhttp");
        // arg() replaces both %1 marks with the same number, giving H0=v0 up to H39=v39.
        for (int i = 0; i < 40; ++i)
            link += QStringLiteral("&header_H%1=v%1").arg(i);
        // H3 and H39 appear a second time, and so does the type, which must not disturb the
        // headers.
        link += QStringLiteral("&header_H3=last&header_H39=end&type=xhttp");
        const ServerModel server = fromLink(link);
        const ServerModel::HeaderList headers = server.xhttp_headers().value();
        // The link has 42 header parameters, but a repeat replaces the value in place and adds no
        // entry. H3 therefore stays at index 3 with its last value.
        QCOMPARE(headers.size(), 40);
        QCOMPARE(headers[0], std::make_pair(QStringLiteral("H0"), QStringLiteral("v0")));
        QCOMPARE(headers[3], std::make_pair(QStringLiteral("H3"), QStringLiteral("last")));
        QCOMPARE(headers[39], std::make_pair(QStringLiteral("H39"), QStringLiteral("end")));
    }

    void escapedByteOrderMarkIsText()
    {
        const ServerModel server = fromLink("vless://u@h:1?sni=%EF%BB%BFs#%EF%BB%BFName");
        // The mark is the first character of the value and must be neither stripped in decoding
        // nor, further down, lost on the way through JSON.
        QCOMPARE(server.sni(), QStringLiteral("\uFEFFs"));
        QCOMPARE(server.region(), QStringLiteral("\uFEFFName"));
        const ServerModel back = ServerModel::fromJson(JsonFields::parse(JsonFields::toCompactText(server.toJson())));
        QCOMPARE(back.region(), server.region());
        QCOMPARE(back.sni(), server.sni());
    }

    void equalityIgnoresPingFavouriteAndTransportExtras()
    {
        const ServerModel a = fromLink("vless://uuid-1@host.example:443?type=xhttp&host=a#A");
        ServerModel b = a.copyWith(true);
        b.setPing(10);
        QCOMPARE(a, b);
        // Equal servers must hash alike, so the hash may not use the favourite or the ping.
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(b.copyWith(false).ping(), 10); // copyWith keeps the ping

        // Changes a copy of the fields and builds a new record from it; the original server is not
        // touched.
        ServerModel::Fields other = a.fields();
        other.type = QStringLiteral("tcp");
        other.xhttp_hosts = std::nullopt;
        QCOMPARE(ServerModel(other), a);
        // Unlike type and hosts, the SNI does count, so the same record with another SNI is no
        // longer equal.
        other.sni = QStringLiteral("changed");
        QVERIFY(!(ServerModel(other) == a));
    }

    void effectiveFlagFallsBackToCountry()
    {
        ServerModel::Fields f;
        // The flag is present but empty, and this must count as having none, so the country code
        // is used, in lower case too.
        f.flag_emoji = QString();
        f.country_code = QStringLiteral("de");
        QCOMPARE(ServerModel(f).effectiveFlagEmoji(), germanFlag);
        f.country_code = QStringLiteral("zz");
        QVERIFY(!ServerModel(f).effectiveFlagEmoji());
        // A flag of its own goes first: the code is still "zz", which alone gave no flag above.
        f.flag_emoji = QStringLiteral("\U0001F1EB\U0001F1F7");
        QCOMPARE(ServerModel(f).effectiveFlagEmoji(), f.flag_emoji);
    }

    void textForm()
    {
        // The user id "secret" must not show in the text. The expected id may come from a link
        // without a name, because the name does not affect the id.
        QCOMPARE(fromLink("vless://secret@host.example:443#Name").toString(),
                 QStringLiteral("ServerModel(id: %1, region: Name, address: host.example:443)")
                     .arg(fromLink("vless://secret@host.example:443").id()));
    }
};

QTEST_GUILESS_MAIN(TestServerModel)
#include "tst_ServerModel.moc"
