/*
 * Builds the About preference page from top to bottom in one vertical layout: a drawn logo, the
 * bundle's name and version, a form section of contact rows, centred legal links, the rights
 * notice, a faint divider and the Update and Feedback buttons. The constructor that takes a bundle
 * and a language list does all the building, and the default constructor feeds it the main bundle
 * and the system's UI languages. Text read from the bundle falls back to "N/A" when a key is
 * missing. The name, version, rights and contact widgets get object names so that the test
 * accessors at the end can find them again through findChild.
 */
#include "preferences/AboutTabView.h"

#include "app/AssetCatalog.h"
#include "app/Bundle.h"
#include "app/FeedbackForm.h"
#include "app/Localized.h"
#include "app/UpdateManager.h"
#include "preferences/PreferencesServices.h"
#include "preferences/SettingsRows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ambrix {

namespace {

// A fixed 96-pixel square that paints the catalog's "Logo" image when there is one, and otherwise
// the light variant of the app icon, scaled to fill its whole rect.
class Logo : public QWidget {
public:
    explicit Logo(QWidget* parent) : QWidget(parent) { setFixedSize(96, 96); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The catalog is asked on every paint, so the image shown follows whatever the catalog
        // holds at that moment.
        const QString name = AssetCatalog::hasImage(QStringLiteral("Logo"))
            ? QStringLiteral("Logo")
            : AssetCatalog::appIconImageName(AppIconType::ambrix, AppIconSuffix::light);
        AssetCatalog::image(name).draw(painter, QRectF(rect()));
    }
};

// A flat, borderless button drawn in the palette's highlight colour that opens the address through
// openURLHidingLauncher when clicked. The lambda captures the address by value, so the click does
// not read the "address" property set here.
QPushButton* makeLinkButton(const QString& text, const QString& address, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(highlight); padding: 0; }"));
    button->setProperty("address", address);
    QObject::connect(button, &QPushButton::clicked, button, [address] { openURLHidingLauncher(address); });
    return button;
}

// Returns the bundle's info string for the key, or "N/A" when the bundle has none.
QString infoOrNA(const Bundle& bundle, const QString& key)
{
    return bundle.infoString(key).value_or(QStringLiteral("N/A"));
}

} // namespace

// Delegates to the full constructor with the main bundle and the system's preferred UI languages,
// in their order.
AboutTabView::AboutTabView(QWidget* parent) : AboutTabView(Bundle::main(), QLocale::system().uiLanguages(), parent) {}

AboutTabView::AboutTabView(const Bundle& bundle, const QStringList& preferredLanguages, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutTabView"));
    // The height is capped at 560 pixels, so the stretch added further down cannot grow the page
    // beyond that.
    setMaximumHeight(560);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // A 54-pixel gap sits above the logo and a 20-pixel gap below it.
    root->addSpacing(54);
    root->addWidget(new Logo(this), 0, Qt::AlignHCenter);
    root->addSpacing(20);

    // The display name is tried first, then the bundle name, then "N/A": a bundle with only
    // CFBundleName shows that name. Both keys are read either way, because value_or receives its
    // argument already evaluated.
    const QString name = bundle.infoString(QStringLiteral("CFBundleDisplayName"))
                             .value_or(bundle.infoString(QStringLiteral("CFBundleName")).value_or(QStringLiteral("N/A")));
    QLabel* nameLabel = makePlainLabel(name, this);
    nameLabel->setObjectName(QStringLiteral("AboutName"));
    QFont titleFont = nameLabel->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::Medium);
    nameLabel->setFont(titleFont);
    root->addWidget(nameLabel, 0, Qt::AlignHCenter);
    root->addSpacing(10);

    // The short and build versions fill the translated "%1(%2)" pattern: short version "2.1" with
    // build "340" gives "2.1(340)".
    QLabel* version = makePlainLabel(
        localized("%1(%2)", "About tab version").arg(bundle.shortVersion(), bundle.buildVersion()), this);
    version->setObjectName(QStringLiteral("AboutVersion"));
    version->setContentsMargins(8, 2, 8, 2);
    // The pill behind the version is the window text colour at 10% opacity, written as #AARRGGBB.
    // It is read once here, so a later palette change does not update it.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.10f);
    version->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(fill.name(QColor::HexArgb)));
    root->addWidget(version, 0, Qt::AlignHCenter);

    auto* form = new CustomForm(this);
    form->setContentsMargins(0, 10, 0, 0);
    SettingsSection* contacts = form->addSection();
    // The language decides only whether the community row is appended to the contact links.
    const bool chinese = prefersChinese(preferredLanguages, QLocale::system().name());
    for (const Link& link : contactLinks(chinese)) {
        auto* row = new SettingsRow(link.label, makeLinkButton(link.text, link.address, nullptr));
        row->setObjectName(QStringLiteral("ContactRow"));
        contacts->addRow(row);
    }
    root->addWidget(form);
    // The stretch pushes the legal links, rights notice, divider and action buttons to the bottom
    // of the page.
    root->addStretch(1);

    auto* legal = new QHBoxLayout;
    legal->setSpacing(16);
    legal->addStretch(1);
    // privacyPolicy() and termsOfUse() return function-static Links, so their localized texts are
    // fixed at the first call in the process.
    legal->addWidget(makeLinkButton(privacyPolicy().text, privacyPolicy().address, this));
    legal->addWidget(makeLinkButton(termsOfUse().text, termsOfUse().address, this));
    legal->addStretch(1);
    root->addLayout(legal);

    QLabel* rights = makePlainLabel(infoOrNA(bundle, QStringLiteral("NSHumanReadableCopyright")), this);
    rights->setObjectName(QStringLiteral("AboutRights"));
    rights->setContentsMargins(0, 16, 0, 20);
    // The rights notice is dimmed through its palette, with the window text at 35% opacity,
    // instead of through a style sheet.
    QPalette tertiary = rights->palette();
    QColor faint = tertiary.color(QPalette::WindowText);
    faint.setAlphaF(0.35f);
    tertiary.setColor(QPalette::WindowText, faint);
    rights->setPalette(tertiary);
    root->addWidget(rights, 0, Qt::AlignHCenter);

    // A hairline in the page's separator colour, as under the tab bar, not a hard black rule.
    auto* divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("AboutDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    QPalette line = divider->palette();
    QColor lineColor = line.color(QPalette::WindowText);
    // The divider uses the window text colour at 12% opacity.
    lineColor.setAlphaF(0.12f);
    line.setColor(QPalette::WindowText, lineColor);
    divider->setPalette(line);
    root->addWidget(divider);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(20, 20, 20, 20);
    actions->addStretch(1);
    auto* update = new QPushButton(localized("Update", nullptr), this);
    auto* feedback = new QPushButton(localized("Feedback", nullptr), this);
    // PreferencesServices::current() is read at click time, not at construction, and the click
    // does nothing while no update manager is set.
    connect(update, &QPushButton::clicked, this, [] {
        if (UpdateManager* updates = PreferencesServices::current().updates) {
            updates->checkForUpdates();
        }
    });
    connect(feedback, &QPushButton::clicked, this, [] { openFeedbackForm(); });
    actions->addWidget(update);
    actions->addWidget(feedback);
    root->addLayout(actions);
}

// Only the first preferred language counts, and an empty list lets the locale name stand in. The
// test is a case-sensitive "zh" prefix, so "zh-Hans", "zh_TW" and "zh" all match, but a list of
// "en" followed by "zh" does not.
bool AboutTabView::prefersChinese(const QStringList& preferredLanguages, const QString& localeName)
{
    const QString first = preferredLanguages.isEmpty() ? localeName : preferredLanguages.first();
    return first.startsWith(QStringLiteral("zh"));
}

// Every call returns the same three rows, and a fourth community row is appended only when chinese
// is true. All labels and texts are translated with the "Contact information" comment.
QList<AboutTabView::Link> AboutTabView::contactLinks(bool chinese)
{
    QList<Link> links{
        {localized("Website", "Contact information"), localized("ambrix.veltrano.app", "Contact information"),
         QStringLiteral("https://ambrix.veltrano.app")},
        {localized("X/Twitter", "Contact information"), localized("@AmbrixApp", "Contact information"),
         QStringLiteral("https://x.com/AmbrixApp")},
        {localized("RedNote", "Contact information"), localized("Ambrix", "Contact information"),
         QStringLiteral("https://www.xiaohongshu.com/user/profile/ambrix")},
    };
    if (chinese) {
        links.append({localized("Community", "Contact information"), localized("QQ 群", "Contact information"),
                      QStringLiteral("https://ambrix.veltrano.app/zh/community")});
    }
    return links;
}

// The label stays empty because this link is shown as a bare button, not as a settings row.
const AboutTabView::Link& AboutTabView::privacyPolicy()
{
    static const Link link{QString(), localized("Privacy Policy", nullptr), QStringLiteral("https://ambrix.veltrano.app/privacy")};
    return link;
}

const AboutTabView::Link& AboutTabView::termsOfUse()
{
    static const Link link{QString(), localized("Terms of Use", nullptr), QStringLiteral("https://ambrix.veltrano.app/terms")};
    return link;
}

// These accessors dereference findChild's result directly, so they rely on the constructor having
// created labels with these object names.
QString AboutTabView::nameText() const
{
    return findChild<QLabel*>(QStringLiteral("AboutName"))->text();
}

QString AboutTabView::versionText() const
{
    return findChild<QLabel*>(QStringLiteral("AboutVersion"))->text();
}

QString AboutTabView::rightsText() const
{
    return findChild<QLabel*>(QStringLiteral("AboutRights"))->text();
}

QStringList AboutTabView::contactLabels() const
{
    QStringList labels;
    // findChildren searches the whole widget tree, so it finds the contact rows nested inside the
    // form; each row's title is collected.
    for (SettingsRow* row : findChildren<SettingsRow*>(QStringLiteral("ContactRow"))) {
        labels.append(row->title());
    }
    return labels;
}

} // namespace ambrix
