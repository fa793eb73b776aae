#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ambrix {

// The preferences window.
//
// Stand-in: an empty titled window. Its window does not exist until the preferences are first
// shown; closing an absent or already closed window does nothing.
class PreferencesWindowController : public QObject {
    Q_OBJECT

public:
    static PreferencesWindowController& shared();

    explicit PreferencesWindowController(QObject* parent = nullptr);
    ~PreferencesWindowController() override;

    QWidget* window() const;
    void show();
    void close();

private:
    QPointer<QWidget> window_;
};

} // namespace ambrix
