/*
 * Draws one server as a single custom-painted widget. The constructor resolves what depends on the
 * server and the look (flag, badge, mark and style properties), and paintEvent() only places those
 * results from left to right. The size hints and the painting share the spacing constants, so a
 * change to the drawn order or gaps has to be made in both.
 */
#include "ui/widgets/ServerRow.h"

#include <QPainter>

#include "models/ServerModel.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/CountryFlagIcon.h"

namespace {
constexpr int paddingX = 14;
constexpr int paddingY = 12;
constexpr int gap = 10;
constexpr int iconSize = 22;
constexpr int flagSize = 24;
const QString checkIcon = QStringLiteral("assets/icons/circle-check.svg");
const QString dotIcon = QStringLiteral("assets/icons/circle-dot.svg");
} // namespace

// _flag is worked out from _emoji and _code, so those two must stay declared before it in the
// class.
ServerRow::ServerRow(const ServerModel &server, Look look, std::function<void()> onClick, QWidget *parent)
    : ClickableFrame(std::move(onClick), parent)
    , _region(server.region())
    , _emoji(server.flag_emoji().value_or(QString()))
    , _code(CountryFlagIcon::codeFor(server.flag_emoji(), server.country_code()))
    , _flag(CountryFlagIcon::lookFor(_emoji, _code))
    , _look(look)
{
    const bool connected = look == Look::connected;
    const bool selected = look == Look::selected;
    const char *state = connected ? "connected" : selected ? "selected" : "plain";
    setObjectName(QStringLiteral("serverRow"));
    setProperty("region", _region);
    setProperty("state", state);
    setProperty("look", state);
    setAccessibleName(_region);
    setToolTip(_region);
    // The size hint and the eliding measure with the widget's own font, so it has to be the one
    // the text is drawn in.
    setFont(VpnText::font(VpnText::labelLarge));
    _badge = SvgIcons::icon(connected ? checkIcon : SvgIcons::server,
                            connected ? VpnColors::success : selected ? VpnColors::primary : VpnColors::textPrimary, iconSize);
    // A plain row leaves _mark null, and paintEvent() then gives its space to the region.
    if (connected || selected)
        _mark = SvgIcons::icon(connected ? checkIcon : dotIcon, connected ? VpnColors::success : VpnColors::primary, iconSize);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ServerRow::sizeHint() const
{
    const QMargins frame = contentsMargins();
    // With no frame and text lower than the flag, the row is 2 × 12 + 24 = 48 pixels high.
    const int line = qMax(flagSize, fontMetrics().height());
    const int width = paddingX * 2 + iconSize + gap + flagSize + gap + fontMetrics().horizontalAdvance(_region);
    return {width + frame.left() + frame.right(), paddingY * 2 + line + frame.top() + frame.bottom()};
}

QSize ServerRow::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    return {paddingX * 2 + iconSize + gap + flagSize + gap + 40, hint.height()};
}

void ServerRow::paintEvent(QPaintEvent *event)
{
    ClickableFrame::paintEvent(event); // the frame and its background
    QPainter painter(this);
    QRect area = contentsRect().adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const int middle = area.center().y();
    // Takes a square off the left of `area` and moves the edge past it and a gap. QRect::right()
    // is inclusive, hence the + 1: a 22-pixel box at 14 ends at 35, and the next starts at 46.
    const auto place = [&](int size) {
        const QRect box(area.left(), middle - size / 2, size, size);
        area.setLeft(box.right() + 1 + gap);
        return box;
    };
    painter.drawPixmap(place(iconSize), _badge);
    // Without a flag place() is not called, so the region moves left into the free space.
    if (_flag != CountryFlagIcon::Look::nothing)
        CountryFlagIcon::paint(painter, place(flagSize), _flag, _emoji, _code);
    if (!_mark.isNull()) {
        painter.drawPixmap(QRect(area.right() + 1 - iconSize, middle - iconSize / 2, iconSize, iconSize), _mark);
        area.setRight(area.right() - iconSize - gap);
    }
    painter.setPen(VpnText::style(VpnText::labelLarge).color);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(_region, Qt::ElideRight, area.width()));
}
