// The baseline of the start-up benchmark: the least a Qt Widgets program does to show a
// window of the client's size with one line of text in it.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Vexlora"));
    window.setAlignment(Qt::AlignCenter);
    window.resize(400, 700);
    window.show();
    return app.exec();
}
