#include "controls/LaunchpadFieldEditor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>

namespace ambrix {

LaunchpadFieldEditor::LaunchpadFieldEditor(QObject* parent) : QObject(parent) {}

void LaunchpadFieldEditor::attach(QLineEdit* client)
{
    if (client_ == client) {
        return;
    }
    if (client_) {
        client_->removeEventFilter(this);
        disconnect(editedConnection_);
    }
    client_ = client;
    if (client) {
        client->installEventFilter(this);
        editedConnection_ = connect(client, &QLineEdit::textEdited, this, [this] {
            if (!deliveringComposition_) {
                inputChanged();
            }
        });
    }
}

bool LaunchpadFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Composition changes only the marked text, which the field's change signal does not report:
    // deliver the event to the field here, then report once for it, whatever it changed.
    if (event->type() == QEvent::InputMethod && watched == client_ && !deliveringComposition_) {
        QPointer<QLineEdit> field = client_;
        deliveringComposition_ = true;
        QCoreApplication::sendEvent(watched, event);
        deliveringComposition_ = false;
        if (field) {
            inputChanged();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LaunchpadFieldEditor::inputChanged()
{
    if (onInputChanged) {
        onInputChanged();
    }
}

} // namespace ambrix
