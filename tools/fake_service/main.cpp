// fake-vexlora-service [--port N] [--accounts FILE]
// Serves the fake subscription API and update endpoint on 127.0.0.1 until stopped.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include "fake_service/FakeVexloraService.h"

// Sets up one service object on the stack, fills it from the accounts file if given, then binds
// the port and runs the Qt event loop. Loading comes before listening, so a bad file ends the
// process with status 1 before a port is opened.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake Vexlora subscription service (loopback only)"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free one)."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("accounts"), QStringLiteral("Accounts file (JSON)."), QStringLiteral("file")});
    // Exits the process itself on --help or an unknown option.
    parser.process(app);

    FakeVexloraService service;
    if (parser.isSet(QStringLiteral("accounts"))) {
        QFile file(parser.value(QStringLiteral("accounts")));
        if (!file.open(QIODevice::ReadOnly)) {
            QTextStream(stderr) << "cannot read " << file.fileName() << '\n';
            return 1;
        }
        try {
            service.load(FakeVexloraService::Json::parse(file.readAll().toStdString()));
        } catch (const std::exception &e) {
            QTextStream(stderr) << "invalid accounts file: " << e.what() << '\n';
            return 1;
        }
    }
    // The default "0" asks for a free port; the result is the port obtained, so 0 here means
    // failure.
    const quint16 port = service.listen(quint16(parser.value(QStringLiteral("port")).toUInt()));
    if (port == 0) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    // Printed before exec() blocks, so a caller can read the address at startup.
    QTextStream(stdout) << "Fake Vexlora service listening on " << service.baseUrl().toString() << Qt::endl;
    return app.exec();
}
