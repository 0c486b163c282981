#pragma once

#include <functional>

#include <QUrl>
#include <QWidget>

#include "models/UpdateInfo.h"

class NoticeBar;

// The only screen of a client that must be updated: the versions and a button that opens
// the download address in the browser. There is no way back into the client.
class ForceUpdateScreen : public QWidget
{
    Q_OBJECT

public:
    // Opens a URL with the system's handler; false when it could not.
    using UrlOpener = std::function<bool(const QUrl &)>;

    ForceUpdateScreen(UpdateInfo info, UrlOpener opener, QWidget *parent = nullptr);

    // Only http and https addresses are opened: any other scheme could start a local
    // program, so it counts as an address that cannot be parsed.
    void _openUpdateUrl();
    NoticeBar *notice() const { return _notice; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    UpdateInfo _info;
    UrlOpener _opener;
    NoticeBar *_notice;
};
