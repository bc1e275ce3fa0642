#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class AppStrings;
class ServiceContainer;

// What a sign-in attempt ended with; the screen navigates from it.
struct SignInOutcome
{
    enum class Kind {
        Ignored,         // a sign-in was already running
        Stayed,          // no sign-in: the controller's message says why (or nothing is said)
        SignedIn,        // staff holds the signed-in member's map
        TerminalRefused, // the back office refused the terminal itself
    };
    Kind kind = Kind::Stayed;
    Json staff = Json::object();
    bool offline = false;
};

// The message under the sign-in fields: a text key, or a text from the server shown as it is.
struct SignInMessage
{
    QString key;
    QString literal;

    [[nodiscard]] QString text(const AppStrings &strings) const;
    bool operator==(const SignInMessage &) const = default;
};

// The rules of the login screen, without widgets: the sign-in method, the running flag, the
// message, the online sign-in with its failure table, the offline sign-in from remembered
// credentials and the terminal check. The credentials stay in the screen's fields; they are
// handed to each attempt and never kept here.
class SignInController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInController)

public:
    explicit SignInController(ServiceContainer &services, QObject *parent = nullptr);

    // "pin" or "email"; another text is taken as "pin". Clears the message.
    [[nodiscard]] const QString &mode() const { return _mode; }
    void setMode(const QString &mode);
    // The e-mail form's field the letter keyboard types into: "email" or "password".
    [[nodiscard]] const QString &activeField() const { return _activeField; }
    void setActiveField(const QString &field);
    [[nodiscard]] bool isSubmitting() const { return _submitting; }
    [[nodiscard]] const std::optional<SignInMessage> &message() const { return _message; }

    // One sign-in with the method on screen. The PIN and the e-mail address are trimmed; the
    // password is taken exactly as typed.
    QCoro::Task<SignInOutcome> _submit(QString pin, QString email, QString password);
    // Asks once whether the back office still accepts the terminal: true only when it refused it.
    QCoro::Task<bool> _probeToken();

    // Whether the member works the tables ("work_mode" "table") rather than the orders list.
    [[nodiscard]] static bool worksTables(const Json &staff);

Q_SIGNALS:
    void changed();

private:
    ServiceContainer &_services;
    QString _mode = QStringLiteral("pin");
    QString _activeField = QStringLiteral("email");
    bool _submitting = false;
    std::optional<SignInMessage> _message;
};
