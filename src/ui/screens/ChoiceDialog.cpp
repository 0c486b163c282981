/*
 * Shows a short list of values as radio-like rows and turns one click into an optional answer. The
 * constructor builds a clickable row for each entry; a click on an unmarked row stores its value
 * and accepts, while the cancel button rejects with nothing stored. ask() opens the dialog,
 * suspends until it has finished, reads the answer and schedules the deletion, so a caller hands
 * the dialog over and must not use it afterwards.
 */
#include "ui/screens/ChoiceDialog.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnRadius.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/ClickableFrame.h"
#include "ui/utils/Widgets.h"

ChoiceDialog::ChoiceDialog(const QString &title, const QString &rowName, const QList<Row> &rows, const QString &current,
                           QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    Widgets::cardDialog(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::xl, VpnSpacing::md);
    layout->setSpacing(VpnSpacing::tight);
    auto *heading = new QLabel(title);
    VpnText::apply(heading, VpnText::headlineSmall);
    layout->addWidget(heading);
    layout->addSpacing(VpnSpacing::sm);
    for (const Row &choice : rows) {
        const bool marked = choice.value == current;
        // `choice` and `marked` are captured by value: the handler runs long after this loop, when
        // the caller's list may be gone.
        auto *row = new ClickableFrame([this, choice, marked] {
            if (marked)
                return;
            // Stored before accept(), because accept() emits finished and ask() reads the answer
            // once that has arrived.
            _answer = choice.value;
            accept();
        });
        row->setObjectName(rowName);
        row->setProperty("value", choice.value);
        row->setProperty("marked", marked);
        row->setAccessibleName(choice.text);
        // The selector names the row because QLabel is itself a QFrame: a bare QFrame rule would
        // also paint the radio icon and the text.
        Looks::follow(row, [row, rowName, marked] {
            row->setStyleSheet(QStringLiteral("QFrame#%3 { background: %1; border-radius: %2px; }")
                                   .arg(marked ? VpnColors::withOpacity(VpnColors::primary(), 0.08).name(QColor::HexArgb)
                                               : QStringLiteral("transparent"))
                                   .arg(VpnRadius::small)
                                   .arg(rowName));
        });
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(VpnSpacing::md, VpnSpacing::row, VpnSpacing::md, VpnSpacing::row);
        auto *radio = new QLabel;
        Looks::icon(radio, marked ? QStringLiteral("assets/icons/circle-dot.svg") : QStringLiteral("assets/icons/circle.svg"),
                    marked ? VpnColors::primary : VpnColors::textSecondary, 22);
        auto *text = new QLabel(choice.text);
        VpnText::apply(text, VpnText::bodyLarge);
        line->addWidget(radio);
        line->addSpacing(VpnSpacing::sm);
        line->addWidget(text, 1);
        layout->addWidget(row);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Отмена"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("kind", "text");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addSpacing(VpnSpacing::xs);
    layout->addLayout(buttons);
    Widgets::fitDialog(this, 340);
}

QString ChoiceDialog::textOf(const QList<Row> &rows, const QString &value)
{
    for (const Row &row : rows)
        if (row.value == value)
            return row.text;
    // The fallback needs at least one row; an empty list has no first element to return.
    return rows.constFirst().text;
}

QCoro::Task<std::optional<QString>> ChoiceDialog::ask(ChoiceDialog *dialog)
{
    // The dialog can be destroyed together with its parent during the wait. The guard then reads
    // null and the result is "no answer" instead of an access to a dead object.
    QPointer<ChoiceDialog> guard(dialog);
    dialog->open();
    co_await qCoro(dialog, &QDialog::finished);
    if (!guard)
        co_return std::nullopt;
    // Copied out before the deletion is scheduled. deleteLater() is used since the dialog may
    // still be emitting finished further up the stack.
    const std::optional<QString> answer = guard->answer();
    guard->deleteLater();
    co_return answer;
}
