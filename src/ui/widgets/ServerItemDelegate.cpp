/*
 * Paints server rows as rounded cards in two looks and tells the view their size. paint() draws
 * the card by the row's state, hands the padded inside to paintTabRow() or paintPageRow(), and
 * adds the keyboard focus ring on top. The row painters place the parts at both ends first and
 * leave the region text what remains. Measuring and painting share the constants, and the star's
 * painting and hit area share starRect(), so a change to either has to keep them in step.
 */
#include "ui/widgets/ServerItemDelegate.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include "providers/ServerListModel.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/CountryFlagIcon.h"
#include "ui/utils/LatencyText.h"

namespace {
constexpr int gap = VpnSpacing::sm + 2; // between cards
constexpr int paddingX = VpnSpacing::md + 2;
constexpr int paddingY = VpnSpacing::md;
constexpr int inner = VpnSpacing::sm + 2; // between the parts of a row
constexpr int badgeSize = 22;
constexpr int tabFlagSize = 24;
constexpr int pageIconSize = 24;
constexpr int pageFlagSize = 20;
constexpr int starSize = 22;
constexpr int smallIconSize = 14;
const QString checkIcon = QStringLiteral("assets/icons/circle-check.svg");
const QString dotIcon = QStringLiteral("assets/icons/circle-dot.svg");
const QString starIcon = QStringLiteral("assets/icons/star.svg");
const QString starFilledIcon = QStringLiteral("assets/icons/star-filled.svg");
const QString gaugeIcon = QStringLiteral("assets/icons/gauge.svg");

void drawCard(QPainter &painter, const QRectF &card, const QColor &background, const QColor &border, qreal width)
{
    // The pen runs along the middle of the edge, so the shape is drawn half a pen in: a border of
    // 2 takes 1 off each side and stays within the card.
    const QRectF edge = card.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(border, width));
    painter.setBrush(background);
    painter.drawRoundedRect(edge, VpnRadius::medium, VpnRadius::medium);
}

QRect square(int left, int middle, int size)
{
    return {left, middle - size / 2, size, size};
}

// The row's round flag in `box`; false when the server has none to show.
bool paintFlag(QPainter &painter, const QRect &box, const QModelIndex &index)
{
    const QString emoji = index.data(ServerListModel::FlagEmojiRole).toString();
    const QString code = index.data(ServerListModel::CountryCodeRole).toString();
    const CountryFlagIcon::Look flag = CountryFlagIcon::lookFor(emoji, code);
    if (flag == CountryFlagIcon::Look::nothing)
        return false;
    CountryFlagIcon::paint(painter, box, flag, emoji, code);
    return true;
}
} // namespace

ServerItemDelegate::ServerItemDelegate(Look look, QObject *parent)
    : QStyledItemDelegate(parent)
    , _look(look)
{
}

QRect ServerItemDelegate::cardRect(const QRect &rowRect)
{
    // The gap is part of the row's height, added in sizeHint(), and is cut off here at the bottom,
    // so neighbouring cards don't touch.
    return rowRect.adjusted(0, 0, 0, -gap);
}

QRect ServerItemDelegate::starRect(const QRect &rowRect) const
{
    // The tab look has no star; the empty rectangle contains no point, so a hit test on it fails.
    if (_look != Look::page)
        return {};
    const QRect card = cardRect(rowRect);
    // The star sits left of the selected mark's place.
    const int right = card.right() - (VpnSpacing::sm + 2) - starSize - VpnSpacing::sm;
    // QRect::right() is the last pixel inside, hence the + 1: right 121 and size 22 give left 100.
    // The margin of 4 widens the star of 22 to a hit area of 30.
    return square(right - starSize + 1, card.center().y(), starSize).adjusted(-4, -4, 4, 4);
}

QSize ServerItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // As wide as the viewport the row is painted in, not as the rectangle a layout made
    // earlier at another width (a list is laid out at Qt's default width before it is put
    // in its page): the star's hit area is where the star is painted.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    if (_look == Look::tab) {
        const int line = qMax(tabFlagSize, QFontMetrics(VpnText::font(VpnText::labelLarge)).height());
        // The 2 * 2 is the thick border above and below, matching the + 2 that paint() adds to the
        // padding.
        return {width, paddingY * 2 + line + 2 * 2 + gap};
    }
    const int lines = QFontMetrics(VpnText::font(VpnText::labelLarge)).height()
                      + QFontMetrics(VpnText::font(VpnText::bodySmall)).height() + 2;
    return {width, paddingY * 2 + qMax(lines, starSize) + 2 + gap};
}

void ServerItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view's painter goes on to other rows, so the opacity, pen, brush and font set here are
    // put back by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = cardRect(option.rect);
    const bool selected = index.data(ServerListModel::SelectedRole).toBool();
    const bool connected = index.data(ServerListModel::ConnectedRole).toBool();
    if (_look == Look::tab) {
        // Set before anything is drawn, so card and content fade together; the connected row keeps
        // full strength.
        if (_dimmed && !connected)
            painter->setOpacity(0.6);
        // Connected is tested first: a row both connected and selected gets the success border.
        if (connected)
            drawCard(*painter, card, VpnColors::surfaceMuted(), VpnColors::success(), 2);
        else if (selected)
            drawCard(*painter, card, VpnColors::surfaceMuted(), VpnColors::primary(), 2);
        else
            drawCard(*painter, card, VpnColors::surface(), VpnColors::border(), 1);
        // Inset by the thick border's 2 even where the border is 1, so the content doesn't move
        // when a row is selected.
        paintTabRow(*painter, card.adjusted(paddingX + 2, paddingY + 2, -paddingX - 2, -paddingY - 2), index);
    } else {
        if (selected)
            drawCard(*painter, card, VpnColors::withOpacity(VpnColors::primary(), 0.10), VpnColors::primary(), 1);
        else
            drawCard(*painter, card, VpnColors::surface(), VpnColors::border(), 1);
        paintPageRow(*painter, card.adjusted(paddingX, paddingY, -(VpnSpacing::sm + 2), -paddingY), option.rect, index);
    }
    // The current row is marked only where the keyboard brought the focus (a click
    // needs no mark), as a thin ring in the text colour inside the card: unlike the
    // selection's coloured border and tint.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
        // Undoes the dimming above, which would also fade the ring.
        painter->setOpacity(1.0);
        painter->setPen(QPen(VpnColors::textPrimary(), 1));
        painter->setBrush(Qt::NoBrush);
        // The half puts a pen of 1 onto whole pixels: the ring fills the fourth pixel in from the
        // card's edge, clear of a border of 2. The smaller radius keeps its corners in line with
        // the card's.
        painter->drawRoundedRect(QRectF(card).adjusted(3.5, 3.5, -3.5, -3.5), VpnRadius::medium - 3, VpnRadius::medium - 3);
    }
    painter->restore();
}

void ServerItemDelegate::paintTabRow(QPainter &painter, QRect area, const QModelIndex &index) const
{
    const bool selected = index.data(ServerListModel::SelectedRole).toBool();
    const bool connected = index.data(ServerListModel::ConnectedRole).toBool();
    const int middle = area.center().y();
    const QColor badgeColor = connected ? VpnColors::success() : selected ? VpnColors::primary() : VpnColors::textPrimary();
    // One tick only, at the row's end: the badge stays the server's icon, in the colour of
    // the row's state.
    painter.drawPixmap(square(area.left(), middle, badgeSize), SvgIcons::icon(SvgIcons::server, badgeColor, badgeSize));
    // The area is this method's own copy: a part drawn takes its width and a gap off it, and the
    // next part starts from what is left.
    area.setLeft(area.left() + badgeSize + inner);
    // Without a flag the left edge stays, so the text moves up to the badge and leaves no hole.
    if (paintFlag(painter, square(area.left(), middle, tabFlagSize), index))
        area.setLeft(area.left() + tabFlagSize + inner);
    if (connected || selected) {
        painter.drawPixmap(square(area.right() + 1 - badgeSize, middle, badgeSize),
                           SvgIcons::icon(connected ? checkIcon : dotIcon, connected ? VpnColors::success() : VpnColors::primary(),
                                          badgeSize));
        area.setRight(area.right() - badgeSize - inner);
    }
    // The figure through the tunnel, once measured, at the row's end; a server the core
    // cannot carry says so instead.
    const QVariant works = index.data(ServerListModel::WorksRole);
    const bool unsupported = index.data(ServerListModel::UnsupportedRole).toBool();
    // The role gives an invalid value while there is no result, so an unmeasured row shows nothing
    // here unless it is unsupported, which outranks a result.
    if (works.isValid() || unsupported) {
        const QFont small = VpnText::font(VpnText::bodySmall);
        const QString figure = unsupported     ? tr("Не поддерживается этим ядром")
                               : works.toBool() ? LatencyText::of(index.data(ServerListModel::RealDelayRole).toInt())
                                                : tr("Не работает");
        const int width = QFontMetrics(small).horizontalAdvance(figure);
        painter.setFont(small);
        painter.setPen(!unsupported && works.toBool()
                           ? VpnColors::latencyColor(index.data(ServerListModel::RealDelayRole).toInt())
                           : VpnColors::dangerText());
        painter.drawText(QRect(area.right() + 1 - width, area.top(), width, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                         figure);
        // The figure's width varies with its text, so the region is cut to what this one leaves
        // and the two don't overlap.
        area.setRight(area.right() - width - inner);
    }
    const QFont font = VpnText::font(VpnText::labelLarge);
    painter.setFont(font);
    painter.setPen(VpnText::style(VpnText::labelLarge).color());
    const QString region = index.data(ServerListModel::RegionRole).toString();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(region, Qt::ElideRight, area.width()));
}

void ServerItemDelegate::paintPageRow(QPainter &painter, QRect area, const QRect &rowRect, const QModelIndex &index) const
{
    const bool selected = index.data(ServerListModel::SelectedRole).toBool();
    const bool favourite = index.data(ServerListModel::FavoriteRole).toBool();
    const int middle = area.center().y();
    painter.drawPixmap(square(area.left(), middle, pageIconSize),
                       SvgIcons::icon(SvgIcons::server, selected ? VpnColors::primary() : VpnColors::textSecondary(), pageIconSize));
    area.setLeft(area.left() + pageIconSize + inner);

    // Trailing: the selected mark in its own place, the star left of it.
    const QRect markBox = square(area.right() + 1 - starSize, middle, starSize);
    // Only the drawing depends on the selection; the place stays empty otherwise, so the star
    // doesn't shift.
    if (selected)
        painter.drawPixmap(markBox, SvgIcons::icon(checkIcon, VpnColors::primary(), starSize));
    // Taken from the whole row through starRect(), not from the area, so the star sits in the
    // middle of its hit area: 30 less 4 on each side is the icon's 22.
    const QRect star = starRect(rowRect).adjusted(4, 4, -4, -4);
    painter.drawPixmap(star, SvgIcons::icon(favourite ? starFilledIcon : starIcon,
                                            favourite ? VpnColors::warning() : VpnColors::textSecondary(), starSize));
    area.setRight(star.left() - inner);

    const QFont titleFont = VpnText::font(VpnText::labelLarge);
    const QFont smallFont = VpnText::font(VpnText::bodySmall);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics smallMetrics(smallFont);
    // Centres the two lines and the 2 between them as one block: heights 20 and 16 make 38, so it
    // starts 19 above the middle.
    const int top = middle - (titleMetrics.height() + 2 + smallMetrics.height()) / 2;
    QRect first(area.left(), top, area.width(), titleMetrics.height());
    // bottom() is the last pixel of the first line, so + 3 leaves 2 free: a line of 20 from 100
    // ends at 119 and the next starts at 122.
    const QRect second(area.left(), first.bottom() + 3, area.width(), smallMetrics.height());

    // Only the first line makes way for the flag; the second is already laid out and keeps its
    // left edge.
    if (paintFlag(painter, square(first.left(), first.center().y(), pageFlagSize), index))
        first.setLeft(first.left() + pageFlagSize + VpnSpacing::tight);
    painter.setFont(titleFont);
    painter.setPen(VpnText::style(VpnText::labelLarge).color());
    const QString region = index.data(ServerListModel::RegionRole).toString();
    painter.drawText(first, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(region, Qt::ElideRight, first.width()));

    painter.setFont(smallFont);
    painter.setPen(VpnText::style(VpnText::bodySmall).color());
    QString host = index.data(ServerListModel::HostRole).toString();
    const QVariant works = index.data(ServerListModel::WorksRole);
    const QVariant realDelay = index.data(ServerListModel::RealDelayRole);
    // The figure through the tunnel where measured; the TCP figure until then.
    const QVariant latency = realDelay.isValid() ? realDelay : index.data(ServerListModel::LatencyRole);
    int x = second.left();
    // At most half the line goes to the host, so a long one leaves room for the state or the
    // figure: of 200 it gets 100.
    const QString hostShown = smallMetrics.elidedText(host, Qt::ElideRight, second.width() / 2);
    painter.drawText(QRect(x, second.top(), second.width(), second.height()), Qt::AlignLeft | Qt::AlignVCenter, hostShown);
    x += smallMetrics.horizontalAdvance(hostShown) + 6;
    const bool unsupported = index.data(ServerListModel::UnsupportedRole).toBool();
    // Only a result of false counts as failed; an invalid one falls through to the latency, and
    // without a latency the host stands alone.
    if (unsupported || (works.isValid() && !works.toBool())) {
        painter.drawText(QRect(x, second.top(), second.width(), second.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("•"));
        x += smallMetrics.horizontalAdvance(QStringLiteral("•")) + 6;
        painter.setPen(VpnColors::dangerText());
        // In a narrow row x may already be past the line's end; the width is then 0 and not
        // negative.
        const QRect rest(x, second.top(), qMax(0, second.right() - x), second.height());
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                         smallMetrics.elidedText(unsupported ? tr("Не поддерживается этим ядром") : tr("Не работает"),
                                                 Qt::ElideRight, rest.width()));
    } else if (latency.isValid()) {
        const QColor color = VpnColors::latencyColor(latency.toInt());
        painter.drawText(QRect(x, second.top(), second.width(), second.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("•"));
        x += smallMetrics.horizontalAdvance(QStringLiteral("•")) + 6;
        painter.drawPixmap(square(x, second.center().y(), smallIconSize), SvgIcons::icon(gaugeIcon, color, smallIconSize));
        x += smallIconSize + 6;
        painter.setPen(color);
        painter.drawText(QRect(x, second.top(), qMax(0, second.right() - x), second.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         LatencyText::of(latency.toInt()));
    }
}
