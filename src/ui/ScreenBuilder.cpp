/*
 * Runs a screen's factory so that the caller gets a widget whether the factory succeeds, returns
 * null or throws.
 */
#include "ui/ScreenBuilder.h"

#include <exception>

#include <QWidget>

#include "utils/LogCategories.h"

QWidget *ScreenBuilder::build(const QString &name, const std::function<QWidget *()> &factory)
{
    try {
        if (QWidget *screen = factory())
            return screen;
        qCCritical(lcUi).noquote() << "screen" << name << "was not built";
    } catch (const std::exception &e) {
        qCCritical(lcUi).noquote() << "screen" << name << "failed to build:" << e.what();
    } catch (...) {
        qCCritical(lcUi).noquote() << "screen" << name << "failed to build";
    }
    // Has no parent, like a widget fresh from a factory, so the caller places and owns it the same
    // way.
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyPlaceholder"));
    empty->setFixedSize(0, 0);
    return empty;
}
