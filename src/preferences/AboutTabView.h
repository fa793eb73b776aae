#pragma once

#include <QStringList>
#include <QWidget>

namespace ambrix {

class Bundle;

// The fifth preference page: the application's logo, name and version, contact links, the legal
// links, the rights notice, and buttons for the update check and the feedback form.
class AboutTabView : public QWidget {
    Q_OBJECT

public:
    explicit AboutTabView(QWidget* parent = nullptr);
    // With the bundle whose information is shown and the user's preferred languages, first first.
    AboutTabView(const Bundle& bundle, const QStringList& preferredLanguages, QWidget* parent = nullptr);

    // Whether the first preferred language is Chinese; without any, the locale's name decides.
    static bool prefersChinese(const QStringList& preferredLanguages, const QString& localeName);

    struct Link {
        QString label;
        QString text;
        QString address;
    };
    // The contact rows shown, in order.
    static QList<Link> contactLinks(bool chinese);
    static const Link& privacyPolicy();
    static const Link& termsOfUse();

    // The texts shown, for tests.
    QString nameText() const;
    QString versionText() const;
    QString rightsText() const;
    QStringList contactLabels() const;
};

} // namespace ambrix
