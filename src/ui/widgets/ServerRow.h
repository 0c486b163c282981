#pragma once

#include <QPixmap>

#include "ui/widgets/ClickableFrame.h"
#include "ui/widgets/CountryFlagIcon.h"

class ServerModel;

// One server of a list as a single widget (a subscription may hold hundreds): a status
// badge, the round flag, the region cut with an ellipsis when narrow (whole in the
// tooltip), and a trailing mark for the selected or connected server. The frame is the
// application style sheet's, by the `look` property.
class ServerRow : public ClickableFrame
{
    Q_OBJECT

public:
    enum class Look { plain, selected, connected };

    ServerRow(const ServerModel &server, Look look, std::function<void()> onClick, QWidget *parent = nullptr);

    Look look() const { return _look; }
    QString region() const { return _region; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _region;
    QString _emoji;
    QString _code;
    CountryFlagIcon::Look _flag;
    Look _look;
    QPixmap _badge;
    QPixmap _mark;
};
