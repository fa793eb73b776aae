#pragma once

#include <QString>

#include <optional>

namespace ambrix {

// Read-only access to one user-defaults domain as the application stores it: a property-list file
// named after the domain in the preferences folder ($XDG_CONFIG_HOME/Ambrix/Preferences). Every
// read goes to the file as it is now, so a value the application just wrote is seen at once.
class SharedDefaults {
public:
    // The application's suite "app.veltrano.Ambrix"; created on first use, kept for the process.
    static SharedDefaults& suite();
    // The domain every application sees (the icon theme lives there).
    static SharedDefaults& global();
    static QString preferencesFolder();

    explicit SharedDefaults(const QString& domainName);

    QString filePath() const { return path_; }

    // An integer, or a real without a fractional part; none when absent or of another type.
    std::optional<qint64> integer(const QString& key) const;
    // A string; none when absent or of another type.
    std::optional<QString> string(const QString& key) const;

private:
    QString path_;
};

} // namespace ambrix
