#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ambrix::platform {

// The registration states of a login item. Only `enabled` starts the application at login.
enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

// Starting the application when the user logs in. Registering and unregistering answer an error
// text when they fail, none when they succeed.
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() const = 0;
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
};

// The login item as an XDG autostart entry: a desktop entry in $XDG_CONFIG_HOME/autostart that
// the session starts at login. It counts as enabled while the file exists, names a program and
// is neither hidden nor switched off.
class AutostartLoginItem final : public LoginItemService {
public:
    // `entryPath` is the desktop entry's file; `executable` an absolute path, started with
    // `arguments`.
    AutostartLoginItem(QString entryPath, QString name, QString executable, QStringList arguments);

    // $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset or relative).
    static QString autostartFolder();

    LoginItemStatus status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    // The Exec value of a command, as it is written in the file: every argument quoted as the
    // desktop entry rules ask (double quotes around an argument with a reserved character, and
    // a backslash before ", `, $ and \ inside them), "%" doubled so that it is no field code,
    // and then the file's own string escapes applied.
    static QString execValue(const QString& executable, const QStringList& arguments);
    // One argument quoted for Exec, before the file's string escapes.
    static QString quotedArgument(const QString& argument);
    // The entry written to the file.
    QString entryText() const;

private:
    QString entryPath_;
    QString name_;
    QString executable_;
    QStringList arguments_;
};

// A login item that keeps its status in memory and fails on request, for tests.
class FakeLoginItem final : public LoginItemService {
public:
    LoginItemStatus status() const override { return status_; }
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    void setStatus(LoginItemStatus status) { status_ = status; }
    // The status that a successful registration leaves (enabled unless told otherwise).
    void setStatusAfterRegister(LoginItemStatus status) { afterRegister_ = status; }
    void failRegister(std::optional<QString> error) { registerError_ = std::move(error); }
    void failUnregister(std::optional<QString> error) { unregisterError_ = std::move(error); }

    QStringList calls;

private:
    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    LoginItemStatus afterRegister_ = LoginItemStatus::enabled;
    std::optional<QString> registerError_;
    std::optional<QString> unregisterError_;
};

} // namespace ambrix::platform
