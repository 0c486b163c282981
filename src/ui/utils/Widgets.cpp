/*
 * Builds labels and banners without a parent, so they belong to the caller until a layout or
 * parent widget takes them. infoBanner() is put together from icon() and text(), while fillPage()
 * works on a page that exists and must not have a layout yet.
 */
#include "ui/utils/Widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme/VpnColors.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/ScrollPage.h"

QLabel *Widgets::text(const QString &value, VpnText::Role role, const QColor &color, bool wrap)
{
    auto *label = new QLabel(value);
    VpnText::apply(label, role);
    label->setWordWrap(wrap);
    // An invalid colour, the default, keeps the role's own. This has to follow apply(), which sets
    // the text colour itself.
    if (color.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
    return label;
}

QLabel *Widgets::icon(const QString &path, const QColor &color, int size)
{
    auto *label = new QLabel;
    label->setPixmap(SvgIcons::icon(path, color, size));
    label->setFixedSize(size, size);
    return label;
}

QFrame *Widgets::infoBanner(const QString &text, VpnText::Role role)
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("infoBanner"));
    // The object name confines the rule to the banner: QLabel derives from QFrame, so a bare
    // QFrame selector would also style the labels inside.
    banner->setStyleSheet(QStringLiteral("QFrame#infoBanner { background: %1; border-radius: 16px; }")
                              .arg(VpnColors::statusInfoBg().name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    // Top alignment keeps the icon beside the first line when the text wraps.
    row->addWidget(icon(SvgIcons::info, VpnColors::info, 20), 0, Qt::AlignTop);
    row->addWidget(Widgets::text(text, role, QColor(), true), 1);
    return banner;
}

void Widgets::fillPage(QWidget *page, QWidget *bar, QWidget *content)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(new ScrollPage(content), 1);
}
