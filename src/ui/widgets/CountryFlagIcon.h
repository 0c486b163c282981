#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QPainter;
class QSvgRenderer;

// A round country flag. The code is the given one, else the one the flag emoji spells.
// With a code whose image loads: the image clipped to a circle. Otherwise, first match:
// the emoji as text; the upper-case code in a grey circle; nothing (no size at all).
class CountryFlagIcon : public QWidget
{
    Q_OBJECT

public:
    enum class Look { image, emoji, code, nothing };

    CountryFlagIcon(std::optional<QString> flagEmoji, std::optional<QString> countryCode, int diameter,
                    QWidget *parent = nullptr);
    ~CountryFlagIcon() override;

    Look look() const { return _look; }

    // How the icon of these would look, and the icon in that look drawn by `painter` into
    // `circle`, for widgets that draw a flag among other things.
    static Look lookFor(const QString &flagEmoji, const QString &countryCode);
    static void paint(QPainter &painter, const QRectF &circle, Look look, const QString &flagEmoji,
                      const QString &countryCode);
    // The code the icon uses: the given one, else the one the emoji spells.
    static QString codeFor(const std::optional<QString> &flagEmoji, const std::optional<QString> &countryCode);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _emoji;
    QString _code;
    int _diameter;
    Look _look = Look::nothing;
};
