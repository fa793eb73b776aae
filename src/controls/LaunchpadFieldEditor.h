#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;

namespace ambrix {

// Reports every input of a text field as it happens: typed and deleted text, paste and cut,
// undo, and each step of an input method's composition (marked text), which a line edit's own
// change signals leave out. The search field and the title editors follow composition with it.
//
// Each LaunchpadTextField carries one, attached to itself; a field edits its own text, so there
// is no window-wide editor to hand out. It offers no completion list.
class LaunchpadFieldEditor : public QObject {
    Q_OBJECT

public:
    explicit LaunchpadFieldEditor(QObject* parent = nullptr);

    // Called after each input has been applied to the field.
    std::function<void()> onInputChanged;

    // Watches `client` (one at a time; attaching another one leaves the first).
    void attach(QLineEdit* client);
    QLineEdit* client() const { return client_; }

    // No completion: completion requests are ignored.
    void complete() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void inputChanged();

    QPointer<QLineEdit> client_;
    QMetaObject::Connection editedConnection_;
    bool deliveringComposition_ = false;
};

} // namespace ambrix
