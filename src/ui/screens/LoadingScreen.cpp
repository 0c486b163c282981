/*
 * Centres a progress ring: equal stretches above and below share the spare height, whatever the
 * window size.
 */
#include "ui/screens/LoadingScreen.h"

#include <QVBoxLayout>

#include "ui/widgets/ProgressRing.h"

LoadingScreen::LoadingScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(new ProgressRing(36), 0, Qt::AlignCenter);
    layout->addStretch();
}
