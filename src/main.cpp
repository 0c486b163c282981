#include <QApplication>

#include "ui/MainWindow.h"
#include "utils/LogCategories.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vexlora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vexlora"));
    LogCategories::configure();

    MainWindow window;
    window.centreOnScreen();
    window.show();
    window.activateWindow();
    return app.exec();
}
