#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QUrl;

namespace ambrix {

class PaddedButton;

// The prompt shown instead of the uninstall window when the uninstaller may not read other
// applications' data: why the permission is needed, the two steps to grant it, and "Cancel"
// and "Grant Permission". It checks nothing itself.
//
// Linux has no settings page for such a permission: what stops the uninstaller is a folder it
// searches that cannot be listed. Once told that folder, the prompt names it and its button
// shows the folder in the file manager, where the user can fix its permissions.
class SystemPermissionsView : public QWidget {
    Q_OBJECT

public:
    // `openUrl` opens the settings page and `showInFileManager` shows a folder selected in the
    // file manager; either may be empty.
    explicit SystemPermissionsView(std::function<void(const QUrl&)> openUrl,
                                   std::function<void(const QString&)> showInFileManager = {},
                                   QWidget* parent = nullptr);

    static const char* fullDiskAccessSettingsAddress;

    // The folder that cannot be listed; empty: the settings-page prompt.
    void setUnlistableFolder(const QString& folder);
    QString unlistableFolder() const { return unlistableFolder_; }

    // "Cancel": closes the window the view is in.
    void cancel();
    // "Grant Permission": opens the settings page, or "Show Folder": shows the unlistable
    // folder; the prompt stays.
    void openFullDiskAccessSettings();

    // A step text with the first occurrence of `bold` set in bold (rich text, the rest escaped);
    // without it the whole text stays regular.
    static QString stepText(const QString& text, const QString& bold);

    QLabel* titleLabel() const { return titleLabel_; }
    QLabel* reasonLabel() const { return reasonLabel_; }
    QLabel* stepOneLabel() const { return stepOneLabel_; }
    QLabel* stepTwoLabel() const { return stepTwoLabel_; }
    PaddedButton* cancelButton() const { return cancelButton_; }
    PaddedButton* authorizeButton() const { return authorizeButton_; }

private:
    void applyTexts();

    std::function<void(const QUrl&)> openUrl_;
    std::function<void(const QString&)> showInFileManager_;
    QString unlistableFolder_;
    QWidget* headerCard_;
    QWidget* stepsCard_;
    QLabel* iconView_;
    QLabel* titleLabel_;
    QLabel* reasonLabel_;
    QLabel* stepOneLabel_;
    QLabel* stepTwoLabel_;
    QLabel* stepHintLabel_;
    PaddedButton* cancelButton_;
    PaddedButton* authorizeButton_;
};

} // namespace ambrix
