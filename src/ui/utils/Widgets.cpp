/*
 * Builds the small labels, frames and dialog shapes that screens share, leaving theme colours and
 * translated texts to Looks. The text() overload for a plain string is the base: the one for a
 * Text makes an empty label through it and then hands the text over, and paragraph() is either of
 * them with wrapping on. The widgets come back without a parent, so the layout or widget they are
 * put into has to take them over.
 */
#include "ui/utils/Widgets.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/theme/VpnColors.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/DialogScrim.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/ScrollPage.h"

QLabel *Widgets::text(const QString &value, VpnText::Role role, ColorRole color, bool wrap)
{
    auto *label = new QLabel(value);
    VpnText::apply(label, role);
    label->setWordWrap(wrap);
    // With no colour given, the label stays as VpnText::apply left it.
    if (color)
        Looks::textColor(label, color);
    return label;
}

QLabel *Widgets::text(Text value, VpnText::Role role, ColorRole color, bool wrap)
{
    QLabel *label = text(QString(), role, color, wrap);
    Looks::text(label, std::move(value));
    return label;
}

QLabel *Widgets::paragraph(const QString &value, VpnText::Role role, ColorRole color)
{
    return text(value, role, color, true);
}

QLabel *Widgets::paragraph(Text value, VpnText::Role role, ColorRole color)
{
    return text(std::move(value), role, color, true);
}

QLabel *Widgets::elided(VpnText::Role role, const QString &objectName)
{
    auto *label = new ElidedLabel;
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName);
    VpnText::apply(label, role);
    return label;
}

QLabel *Widgets::icon(const QString &path, ColorRole color, int size)
{
    auto *label = new QLabel;
    Looks::icon(label, path, color, size);
    label->setFixedSize(size, size);
    return label;
}

QFrame *Widgets::card()
{
    auto *frame = new QFrame;
    frame->setProperty("card", true);
    return frame;
}

QFrame *Widgets::infoBanner(Text text, VpnText::Role role)
{
    auto *banner = new QFrame;
    // The style below selects by this name. QLabel is a QFrame too, so a bare QFrame selector
    // would also paint the icon and the text.
    banner->setObjectName(QStringLiteral("infoBanner"));
    Looks::follow(banner, [banner] {
        // HexArgb keeps the tint's alpha; the default form of name() drops it.
        banner->setStyleSheet(QStringLiteral("QFrame#infoBanner { background: %1; border-radius: 16px; }")
                                  .arg(VpnColors::statusInfoBg().name(QColor::HexArgb)));
    });
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 12, 14, 12);
    row->addWidget(icon(SvgIcons::info, VpnColors::info, 20), 0, Qt::AlignTop);
    // Qualified because the parameter `text` hides the function.
    row->addWidget(Widgets::text(std::move(text), role, nullptr, true), 1);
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

void Widgets::fitDialog(QDialog *dialog, int width)
{
    dialog->setFixedWidth(width);
    if (QLayout *layout = dialog->layout()) {
        layout->activate();
        // A layout with nothing that wraps has no usable height for a width, so the minimum height
        // decides. With a minimum of 180 and wrapped texts needing 236, the dialog gets 236.
        dialog->setFixedHeight(std::max(layout->totalMinimumSize().height(), layout->totalHeightForWidth(width)));
    }
}

void Widgets::cardDialog(QDialog *dialog)
{
    // This replaces all the window flags and hides a window already on screen, so call it before
    // showing the dialog.
    dialog->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    dialog->setProperty("cardDialog", true);
    DialogScrim::attach(dialog);
}
