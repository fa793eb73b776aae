/*
 * Builds the feedback form's web address and opens web addresses without leaving the launcher in
 * the way. The address comes from the defaults setting or the built-in default; systemVersionValue
 * composes the text of the prefilled field, and url() checks the address and replaces its query
 * with that single item. openURLHidingLauncher drops anything that is not an http or https address
 * with a host, and defers the opening until a visible launcher has been dismissed.
 */
#include "app/FeedbackForm.h"

#include "app/LauncherWindow.h"
#include "platform/defaults/UserDefaults.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace ambrix {

namespace {

// A host is required too, so an address like "https:" with nothing after it is refused.
bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}

// Form decoders read "+" as a blank, so a literal plus must travel encoded; the other
// delimiters of a query are encoded by QUrlQuery itself.
QString encodeQueryPart(const QString& part)
{
    // Every character except letters, digits and "-._~" is percent-encoded, so "+" becomes "%2B"
    // and non-ASCII text goes out as UTF-8 escapes.
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

} // namespace

UrlOpener UrlOpener::standard()
{
    return {[]() -> LauncherWindow& { return LauncherWindow::shared(); },
            [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

void openURLHidingLauncher(const QString& address, const UrlOpener& opener)
{
    // StrictMode makes a malformed address invalid instead of repairing it, so it fails the web
    // check.
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebUrl(url)) {
        return;
    }
    LauncherWindow& launcher = opener.launcher();
    if (launcher.isVisible()) {
        // The opening function is captured by value, because `opener` is a reference that the
        // deferred callback could outlive.
        auto open = opener.open;
        launcher.dismissLauncher([open, url] { open(url); });
        return;
    }
    opener.open(url);
}

const QString FeedbackForm::addressKey = QStringLiteral("FeedbackFormURL");
const QString FeedbackForm::defaultAddress = QStringLiteral("https://feedback.veltrano.example/ambrix/form");
const QString FeedbackForm::systemVersionItemName = QStringLiteral("prefill_System version (系統版本)");

QString FeedbackForm::address()
{
    const QString stored = platform::UserDefaults::standard().stringValue(addressKey, QString()).trimmed();
    // Trimmed before the test, so a setting of only blanks also falls back to the default.
    return stored.isEmpty() ? defaultAddress : stored;
}

QString FeedbackForm::systemVersionValue(const QString& systemInfo, const QString& shortVersion,
                                         const QString& buildVersion)
{
    // For "Linux", "1.0.0" and "1" this gives "Linux Ambrix 1.0.0(1)".
    return systemInfo + QStringLiteral(" Ambrix ") + shortVersion + QLatin1Char('(') + buildVersion + QLatin1Char(')');
}

std::optional<QUrl> FeedbackForm::url(const QString& address, const QString& value)
{
    QUrl url(address, QUrl::StrictMode);
    if (!isWebUrl(url)) {
        return std::nullopt;
    }
    QUrlQuery query;
    query.addQueryItem(encodeQueryPart(systemVersionItemName), encodeQueryPart(value));
    // Any query the stored address already had is replaced, not extended.
    url.setQuery(query);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

void openFeedbackForm(const UrlOpener& opener, const SystemInfo& system)
{
    const QString value = FeedbackForm::systemVersionValue(system.systemInfoString(),
                                                           QStringLiteral(AMBRIX_VERSION), QStringLiteral(AMBRIX_BUILD));
    if (const auto url = FeedbackForm::url(FeedbackForm::address(), value)) {
        // The fully encoded text is parsed again in StrictMode by openURLHidingLauncher, which
        // repeats the web check.
        openURLHidingLauncher(url->toString(QUrl::FullyEncoded), opener);
    }
}

} // namespace ambrix
