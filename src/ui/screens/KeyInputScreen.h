#pragma once

#include <memory>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AuthProvider;
class Pages;
class ProgressRing;
class QLabel;
class QLineEdit;
class QPushButton;

// Where a signed-out user types the access key: whitespace is dropped as it is typed or
// pasted, the form is checked on submit only, a refusal shows as a notice,
// and a signed-in state moves on to "/home".
class KeyInputScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString sampleKey = QStringLiteral("Rm7tWz2bLq_Hy4Ds");

    KeyInputScreen(AuthProvider &auth, Pages &pages, QWidget *parent = nullptr);

    // Empty when the key may be sent.
    static QString validate(const QString &text);
    void _handleSubmit();
    bool isSubmitting() const { return _submitting; }

    QLineEdit *field() const { return _field; }
    QPushButton *submitButton() const { return _submit; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> _signIn(QPointer<KeyInputScreen> self, QString key);
    bool isShown() const;
    static QCoro::Task<> _showHelp(QWidget *parent);
    void setSubmitting(bool submitting);

    AuthProvider &_auth;
    Pages &_pages;
    QLineEdit *_field;
    QLabel *_fieldError;
    QPushButton *_submit;
    ProgressRing *_spinner;
    bool _submitting = false;
    bool _listening = false;
};
