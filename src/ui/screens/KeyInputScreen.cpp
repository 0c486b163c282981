/*
 * Builds the access key form and carries a key from the field to the sign-in call. Enter and the
 * button both lead to _handleSubmit(), which validates, locks the form through setSubmitting() and
 * starts _signIn() as a detached coroutine. That coroutine reports a refusal or an error and
 * unlocks the form; moving on after success is separate work, done by the AuthProvider::changed
 * handler that showEvent() connects on the first show. The page may be gone by the time a login is
 * answered, so the coroutine holds it through a QPointer and tests that before each use.
 */
#include "ui/screens/KeyInputScreen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "providers/AuthProvider.h"
#include "ui/Pages.h"
#include "ui/theme/Looks.h"
#include "ui/theme/VpnColors.h"
#include "ui/theme/VpnSpacing.h"
#include "ui/theme/VpnText.h"
#include "ui/utils/SvgIcons.h"
#include "ui/widgets/ScrollPage.h"
#include "ui/widgets/MessageDialog.h"
#include "ui/widgets/ProgressRing.h"
#include "utils/DetachedTask.h"

using namespace std::chrono_literals;

namespace {
const QString keyIcon = QStringLiteral("assets/icons/key-round.svg");
const QString helpIcon = QStringLiteral("assets/icons/circle-help.svg");
// QT_TR_NOOP only marks a string for translation and returns it as written, so strings passed to
// tx are still the Russian source at the call.
constexpr auto tx = translatedBy<KeyInputScreen>;
const QString infoIcon = QStringLiteral("assets/icons/info.svg");
} // namespace

KeyInputScreen::KeyInputScreen(AuthProvider &auth, Pages &pages, QWidget *parent)
    : QWidget(parent)
    , _auth(auth)
    , _pages(pages)
    , _field(new QLineEdit)
    , _fieldError(new QLabel)
    , _submit(new QPushButton)
    , _spinner(new ProgressRing(20, VpnColors::onPrimary))
{
    setObjectName(QStringLiteral("KeyInputScreen"));
    auto *form = new QWidget;
    form->setMaximumWidth(400);
    auto *layout = new QVBoxLayout(form);
    layout->setSpacing(VpnSpacing::md);

    auto *icon = new QLabel;
    Looks::icon(icon, keyIcon, VpnColors::primary, 64);
    icon->setAlignment(Qt::AlignCenter);
    auto *heading = new QLabel;
    Looks::text(heading, tx(QT_TR_NOOP("Добро пожаловать")));
    VpnText::apply(heading, VpnText::headlineLarge);
    heading->setAlignment(Qt::AlignCenter);
    auto *intro = new QLabel;
    Looks::text(intro, tx(QT_TR_NOOP("Введите ключ доступа для начала работы")));
    VpnText::apply(intro, VpnText::bodySecondary);
    intro->setAlignment(Qt::AlignCenter);
    intro->setWordWrap(true);

    auto *label = new QLabel;
    Looks::text(label, tx(QT_TR_NOOP("Ключ доступа")));
    VpnText::apply(label, VpnText::labelMedium);
    _field->setObjectName(QStringLiteral("keyField"));
    _field->setPlaceholderText(sampleKey);
    Looks::accessibleName(_field, tx(QT_TR_NOOP("Ключ доступа")));
    QAction *keyMark = _field->addAction(QIcon(), QLineEdit::LeadingPosition);
    QAction *help = _field->addAction(QIcon(), QLineEdit::TrailingPosition);
    // Both actions are created with an empty icon and get their picture and words only here, so
    // colours and language are read afresh each time the callback runs.
    Looks::follow(_field, [keyMark, help] {
        keyMark->setIcon(SvgIcons::qicon(keyIcon, VpnColors::textSecondary(), 20));
        help->setIcon(SvgIcons::qicon(helpIcon, VpnColors::textSecondary(), 20));
        keyMark->setText(tr("Ключ"));
        help->setToolTip(tr("Помощь"));
        help->setText(tr("Помощь"));
    });
    connect(help, &QAction::triggered, this, [this] { DetachedTask::start(_showHelp(window()), QStringLiteral("help")); });
    label->setBuddy(_field);
    // Keys never hold white space: it is dropped as it is typed or pasted.
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Without the Unicode option \s matches ASCII white space only, and a no-break space
        // pasted along with a key would stay in it.
        static const QRegularExpression space(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
        // This also ends the recursion: setText() below emits textChanged again, and that second
        // pass finds no white space.
        if (!text.contains(space))
            return;
        // Worked out before setText(), which sends the cursor to the end. The cursor moves left by
        // the white space in front of it: in "ab cd" with the cursor at 4, one space precedes it,
        // so it lands at 3, still between c and d.
        const int cursor = _field->cursorPosition() - int(text.left(_field->cursorPosition()).count(space));
        QString stripped = text;
        stripped.remove(space);
        _field->setText(stripped);
        _field->setCursorPosition(cursor);
    });
    connect(_field, &QLineEdit::returnPressed, this, &KeyInputScreen::_handleSubmit);
    _fieldError->setObjectName(QStringLiteral("fieldError"));
    VpnText::apply(_fieldError, VpnText::bodySmall);
    Looks::textColor(_fieldError, VpnColors::dangerText);
    _fieldError->hide();
    // The label keeps only finished text, so the message is made again by validating what the
    // field holds now. An empty label means that no error is up, and it stays empty.
    Looks::follow(_fieldError, [this] {
        if (!_fieldError->text().isEmpty())
            _fieldError->setText(validate(_field->text()));
    }, "words");

    _submit->setObjectName(QStringLiteral("submitButton"));
    // The caption is blank while the spinner occupies the button; the accessible name stays, so a
    // screen reader can still name it.
    Looks::follow(_submit, [this] {
        _submit->setText(_submitting ? QString() : tr("Войти"));
        _submit->setAccessibleName(tr("Войти"));
    }, "words");
    _submit->setFixedHeight(50);
    _submit->setStyleSheet(QStringLiteral("QPushButton { padding: 0 24px; }"));
    auto *spinnerRow = new QHBoxLayout(_submit);
    spinnerRow->addWidget(_spinner, 0, Qt::AlignCenter);
    _spinner->hide();
    connect(_submit, &QPushButton::clicked, this, &KeyInputScreen::_handleSubmit);

    auto *needHelp = new QPushButton;
    Looks::text(needHelp, tx(QT_TR_NOOP("Нужна помощь?")));
    needHelp->setObjectName(QStringLiteral("needHelpButton"));
    needHelp->setProperty("kind", "text");
    Looks::icon(needHelp, infoIcon, VpnColors::primaryText, 18);
    connect(needHelp, &QPushButton::clicked, this, [this] { DetachedTask::start(_showHelp(window()), QStringLiteral("help")); });

    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(intro);
    layout->addSpacing(VpnSpacing::lg);
    layout->addWidget(label);
    layout->addWidget(_field);
    layout->addWidget(_fieldError);
    layout->addSpacing(VpnSpacing::xs);
    layout->addWidget(_submit);
    layout->addSpacing(VpnSpacing::sm);
    layout->addWidget(needHelp, 0, Qt::AlignCenter);

    auto *content = new QWidget;
    auto *centred = new QHBoxLayout;
    centred->addStretch();
    // The spacers have stretch 0, so the form takes the width first, up to its maximum of 400, and
    // they share the rest: in a row 700 wide, about 150 on each side.
    centred->addWidget(form, 100);
    centred->addStretch();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(VpnSpacing::xxl, VpnSpacing::xxl, VpnSpacing::xxl, VpnSpacing::xxl);
    column->addStretch();
    column->addLayout(centred);
    column->addStretch();
    auto *scroll = new ScrollPage(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

}

// Checks only presence and length, after trimming: 7 characters are refused, 8 pass. It touches no
// widget, so the submit handler and the error label's callback can both use it.
QString KeyInputScreen::validate(const QString &text)
{
    const QString key = text.trimmed();
    if (key.isEmpty())
        return tr("Введите ключ доступа");
    if (key.size() <= 7)
        return tr("Ключ слишком короткий");
    return {};
}

void KeyInputScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page appears; a second connection would run the handler
    // below twice for one change.
    if (_listening)
        return;
    _listening = true;
    _field->setFocus();
    // After the first frame: a signed-in state takes the user on.
    QTimer::singleShot(0, this, [this] {
        connect(&_auth, &AuthProvider::changed, this, [this] {
            if (!isShown() || !_auth.isAuthenticated())
                return;
            // Leaves the provider's notification before changing the route. The page may have been
            // left by the next turn of the event loop, hence the second isShown().
            QTimer::singleShot(0, this, [this] {
                if (isShown())
                    _pages.openRoute(QStringLiteral("/home"));
            });
        });
    });
}

void KeyInputScreen::_handleSubmit()
{
    // Keeps to one login at a time, whichever of the two signals arrives.
    if (_submitting)
        return;
    const QString error = validate(_field->text());
    _fieldError->setText(error);
    _fieldError->setVisible(!error.isEmpty());
    _field->setProperty("error", !error.isEmpty());
    // A style sheet rule that depends on a dynamic property is not applied again when the property
    // changes; the field has to be polished anew.
    _field->style()->unpolish(_field);
    _field->style()->polish(_field);
    if (!error.isEmpty() || !isShown())
        return;
    // Must come before the coroutine is created: a QCoro task runs at once up to its first
    // suspension, so a login answered immediately would unlock the form first and this call would
    // then lock it for good.
    setSubmitting(true);
    DetachedTask::start(_signIn(QPointer(this), _field->text().trimmed()), QStringLiteral("sign-in"));
}

bool KeyInputScreen::isShown() const
{
    return _pages.isPageShown(this);
}

// Static, with the key taken by value: the coroutine's frame then owns all it needs across the
// await and holds no bare pointer to the page.
QCoro::Task<> KeyInputScreen::_signIn(QPointer<KeyInputScreen> self, QString key)
{
    // Taken while self is certainly alive, so that neither is reached through the page after the
    // await. Both objects belong to the constructor's caller and must outlive the login.
    AuthProvider *auth = &self->_auth;
    Pages *pages = &self->_pages;
    try {
        const bool signedIn = co_await auth->login(key);
        if (!self || !self->isShown())
            co_return;
        if (!signedIn) {
            // A refusal without a recorded failure falls back to the general wrong-key text.
            const AuthState &state = auth->authState();
            // The refusal in the interface's language; the log keeps the system's line.
            pages->showNotice(state.failure ? state.failure->userText() : tr("Неверный ключ доступа"),
                              VpnColors::dangerStrong, 4s);
        }
    } catch (const std::exception &) {
        if (self && self->isShown())
            pages->showNotice(tr("Ошибка подключения. Проверьте интернет."), VpnColors::dangerStrong, 4s);
    }
    // Reached after a refusal, an error and a success alike; self is tested again because this
    // path also follows the catch block, where it may be null.
    if (self && self->isShown())
        self->setSubmitting(false);
}

QCoro::Task<> KeyInputScreen::_showHelp(QWidget *parent)
{
    // The sample key is put in after translation, so a translated text must keep its %1.
    co_await MessageDialog::ask(parent, tr("Где найти ключ доступа?"),
                                tr("Ключ доступа (например: %1) вы получаете при покупке подписки.\n\nЕсли у вас "
                                   "нет ключа, обратитесь к администратору или посетите сайт для покупки.")
                                    .arg(sampleKey),
                                {{tr("Понятно"), QStringLiteral("text")}});
}

// The flag is set first, since the caption callback in the constructor reads it: a language change
// during a login then keeps the caption blank, as here.
void KeyInputScreen::setSubmitting(bool submitting)
{
    _submitting = submitting;
    _field->setEnabled(!submitting);
    _submit->setEnabled(!submitting);
    _submit->setText(submitting ? QString() : tr("Войти"));
    _spinner->setVisible(submitting);
}
