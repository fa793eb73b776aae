/*
 * Converts one stored value between SQLite's storage classes. Each accessor switches on the
 * variant's active alternative and either returns it or converts it. Text and blobs are trimmed
 * before they are parsed as numbers.
 */
#include "platform/store/StoreValue.h"

namespace ambrix::platform {

StoreValue::StoreValue(const char* utf8)
{
    // A null pointer leaves value_ as monostate, so type() reports null.
    if (utf8) {
        value_ = QString::fromUtf8(utf8);
    }
}

qint64 StoreValue::toInt64() const
{
    switch (type()) {
    case Type::null: return 0;
    case Type::integer: return std::get<qint64>(value_);
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    case Type::real: return static_cast<qint64>(std::get<double>(value_));
    // After trimming, " 42 " gives 42, while a text that is not a whole number, such as "4.2",
    // gives 0.
    case Type::text: return std::get<QString>(value_).trimmed().toLongLong();
    case Type::blob: return std::get<QByteArray>(value_).trimmed().toLongLong();
    }
    return 0;
}

double StoreValue::toDouble() const
{
    switch (type()) {
    case Type::null: return 0.0;
    case Type::integer: return static_cast<double>(std::get<qint64>(value_));
    case Type::real: return std::get<double>(value_);
    case Type::text: return std::get<QString>(value_).trimmed().toDouble();
    case Type::blob: return std::get<QByteArray>(value_).trimmed().toDouble();
    }
    return 0.0;
}

QString StoreValue::toString() const
{
    switch (type()) {
    case Type::null: return QString();
    case Type::integer: return QString::number(std::get<qint64>(value_));
    // Seventeen significant digits let the text read back as the same double, so 0.1 becomes
    // "0.10000000000000001".
    case Type::real: return QString::number(std::get<double>(value_), 'g', 17);
    case Type::text: return std::get<QString>(value_);
    case Type::blob: return QString::fromUtf8(std::get<QByteArray>(value_));
    }
    return QString();
}

QByteArray StoreValue::toBlob() const
{
    switch (type()) {
    case Type::null: return QByteArray();
    case Type::blob: return std::get<QByteArray>(value_);
    // Integer, real and text go through toString(), so 3 becomes the bytes "3".
    default: return toString().toUtf8();
    }
}

} // namespace ambrix::platform
