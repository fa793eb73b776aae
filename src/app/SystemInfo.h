#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace ambrix {

// A short description of the machine for feedback and backups, read from Linux system files:
// the hardware model (DMI product name) and the processor's "model name", each trimmed, absent
// ones dropped, joined by one blank, then one blank and the operating system's version string
// "Version <PRETTY_NAME of os-release> (<kernel release>)". Only the version string when both
// machine values are missing.
class SystemInfo {
public:
    // Reads a whole system file; none when it cannot be read.
    using FileReader = std::function<std::optional<QByteArray>(const QString& path)>;

    // Over the real files.
    SystemInfo();
    // Over another reader (tests).
    explicit SystemInfo(FileReader reader);

    static constexpr const char* productNamePath = "/sys/devices/virtual/dmi/id/product_name";
    static constexpr const char* cpuInfoPath = "/proc/cpuinfo";
    static constexpr const char* osReleasePath = "/etc/os-release";
    static constexpr const char* osReleaseFallbackPath = "/usr/lib/os-release";
    static constexpr const char* kernelReleasePath = "/proc/sys/kernel/osrelease";

    // A system value as text: the bytes up to the first zero byte, decoded as UTF-8 (invalid
    // sequences replaced), trimmed of white space and line ends; none when empty.
    static std::optional<QString> systemValueString(const QByteArray& bytes);

    std::optional<QString> hardwareModel() const;
    std::optional<QString> processorName() const;
    QString operatingSystemVersionString() const;
    QString systemInfoString() const;

private:
    std::optional<QString> readValue(const QString& path) const;

    FileReader reader_;
};

// SystemInfo().systemInfoString().
QString systemInfoString();

} // namespace ambrix
