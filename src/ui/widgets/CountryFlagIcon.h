#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QWidget>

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
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _emoji;
    QString _code;
    int _diameter;
    Look _look = Look::nothing;
    std::unique_ptr<QSvgRenderer> _image;
};
