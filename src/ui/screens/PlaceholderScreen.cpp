/*
 * Builds a page that holds just the title it is given, kept in the middle by equal stretches; the
 * object name "screenTitle" lets the label be found from outside.
 */
#include "ui/screens/PlaceholderScreen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme/VpnText.h"

PlaceholderScreen::PlaceholderScreen(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("screenTitle"));
    VpnText::apply(heading, VpnText::headlineMedium);
    heading->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(heading);
    layout->addStretch();
}
