#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstddef>
#include <optional>
#include <variant>

namespace ambrix::platform {

// One value bound to a statement or read from a row, in SQLite's storage classes.
// Construction picks the class from the C++ type: integers and bool → integer (bool as 0/1),
// floating point → real, QString and string literals → text, QByteArray → blob,
// nullptr / std::nullopt / an empty optional → null. A QString is always text, even a null
// QString (stored as ""); write null explicitly.
class StoreValue {
public:
    enum class Type { null, integer, real, text, blob };

    StoreValue() = default;
    StoreValue(std::nullptr_t) {}
    StoreValue(std::nullopt_t) {}
    StoreValue(bool value) : value_(qint64(value ? 1 : 0)) {}
    // Unsigned values above the largest qint64 wrap; the store holds signed 64-bit integers.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    StoreValue(T value) : value_(static_cast<qint64>(value))
    {
    }
    template <std::floating_point T>
    StoreValue(T value) : value_(static_cast<double>(value))
    {
    }
    StoreValue(const QString& text) : value_(text) {}
    // UTF-8 text; a null pointer is null.
    StoreValue(const char* utf8);
    StoreValue(const QByteArray& blob) : value_(blob) {}
    template <typename T>
    StoreValue(const std::optional<T>& value)
    {
        if (value) {
            *this = StoreValue(*value);
        }
    }

    Type type() const { return static_cast<Type>(value_.index()); }
    bool isNull() const { return type() == Type::null; }

    // Conversions follow SQLite's own: null reads as 0, "" or an empty blob; text and numbers
    // convert into each other.
    qint64 toInt64() const;
    double toDouble() const;
    bool toBool() const { return toInt64() != 0; }
    QString toString() const;
    QByteArray toBlob() const;

    bool operator==(const StoreValue& other) const = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> value_;
};

} // namespace ambrix::platform
