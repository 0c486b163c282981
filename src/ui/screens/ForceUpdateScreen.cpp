/*
 * Shows a page that holds the user at a required update and offers only the download address. The
 * constructor builds the texts from the update data it takes over; the button leads to
 * _openUpdateUrl(), which checks the address before handing it to the opener supplied by the
 * caller. A refusal or a failed opening ends in a notice on the same page, and the keys that would
 * lead back are swallowed.
 */
#include "ui/screens/ForceUpdateScreen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/NoticeBar.h"
#include "utils/Logger.h"

using namespace std::chrono_literals;

namespace {
constexpr auto tx = translatedBy<ForceUpdateScreen>;
} // namespace

ForceUpdateScreen::ForceUpdateScreen(UpdateInfo info, UrlOpener opener, QWidget *parent)
    : QWidget(parent)
    , _info(std::move(info))
    , _opener(std::move(opener))
{
    setObjectName(QStringLiteral("ForceUpdateScreen"));
    auto *column = new QWidget;
    column->setMaximumWidth(480);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(VpnSpacing::lg);

    auto *icon = new QLabel;
    Looks::icon(icon, SvgIcons::systemUpdate, VpnColors::primary, 72);
    icon->setAlignment(Qt::AlignCenter);
    icon->setMinimumHeight(72);
    auto *heading = new QLabel;
    Looks::text(heading, tx(QT_TR_NOOP("Доступна новая версия Vexlora")));
    VpnText::apply(heading, VpnText::headlineSmall);
    // Taken from the heading after its text style was applied, so only the weight differs from
    // that style. Done earlier, the change would start from the default font.
    QFont bold = heading->font();
    bold.setWeight(QFont::Bold);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    auto *explanation = new QLabel;
    Looks::text(explanation, tx(QT_TR_NOOP("Чтобы продолжить пользоваться приложением, установите обновление.")));
    VpnText::apply(explanation, VpnText::bodyMedium);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);

    auto *versions = new QVBoxLayout;
    versions->setSpacing(VpnSpacing::xs);
    // Functions rather than finished strings, so the wording can be produced again in another
    // language. Each captures its own copy of the version.
    const QList<Text> lines = {[version = _info.currentVersion] { return tr("Текущая версия: %1").arg(version); },
                               [version = _info.minSupportedVersion] { return tr("Минимально поддерживаемая: %1").arg(version); },
                               [version = _info.latestVersion] { return tr("Последняя версия: %1").arg(version); }};
    for (const Text &line : lines) {
        auto *label = new QLabel;
        VpnText::apply(label, VpnText::bodySmall); // plain text: the values come from the server
        Looks::text(label, line);
        label->setAlignment(Qt::AlignCenter);
        label->setObjectName(QStringLiteral("versionLine"));
        versions->addWidget(label);
    }

    auto *update = new QPushButton;
    Looks::text(update, tx(QT_TR_NOOP("Обновить")));
    update->setObjectName(QStringLiteral("updateButton"));
    update->setDefault(true);
    connect(update, &QPushButton::clicked, this, &ForceUpdateScreen::_openUpdateUrl);

    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(explanation);
    layout->addLayout(versions);
    layout->addSpacing(VpnSpacing::sm);
    layout->addWidget(update);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(VpnSpacing::xxl, VpnSpacing::xxl, VpnSpacing::xxl, VpnSpacing::xxl);
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    // The column grows with the window up to its maximum width of 480; the width beyond that goes
    // to the stretches on both sides and keeps it centred.
    centred->addWidget(column, 100);
    centred->addStretch();
    outer->addStretch();
    outer->addLayout(centred);
    outer->addStretch();
    // Created last and outside the layouts: a new child is stacked above its existing siblings, so
    // the notice isn't covered by the column.
    _notice = new NoticeBar(this);
}

void ForceUpdateScreen::_openUpdateUrl()
{
    const QString text = _info.downloadUrl;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!text.isEmpty() && (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))) {
        _notice->show(tr("Некорректная ссылка на обновление"), VpnColors::dangerStrong, 4s);
        return;
    }
    const bool canOpen = !text.isEmpty() && !url.host().isEmpty();
    // The order of the tests matters: the opener is reached only with an address that passed, and
    // only if it is set, since calling an empty std::function throws.
    if (!canOpen || !_opener || !_opener(url)) {
        _notice->show(tr("Не удалось открыть ссылку на обновление"), VpnColors::dangerStrong, 4s);
        return;
    }
    Logger::info(QStringLiteral("Открыта ссылка на обновление"));
}

void ForceUpdateScreen::keyPressEvent(QKeyEvent *event)
{
    // The way back is refused.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Accepting the event also stops it from travelling on to the parent widgets, which could
        // otherwise act on it.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
