#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace ambrix {

// Notices when the global preferences file (where the icon theme is kept) was written, replaced,
// created or removed. It stands in for the system's settings application becoming active or
// inactive, the moments at which the icon theme may have changed. Main thread only.
class IconThemeWatch : public QObject {
    Q_OBJECT

public:
    explicit IconThemeWatch(const QString& filePath, QObject* parent = nullptr);

    // Starts watching (again); cheap when already watching.
    void start();
    void stop();

signals:
    void changed();

private:
    struct Stamp {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& path);
    void check();

    QString path_;
    QString folder_;
    QFileSystemWatcher* watcher_ = nullptr;
    Stamp stamp_;
};

} // namespace ambrix
