/*
 * Generates one sample application and its leftover files under the fixture's temporary tree, runs
 * the real scan on it, then shows the same application in the uninstall window and saves a
 * picture. The scan result is checked directly first. The window controller is then given an
 * environment whose scan calls that same manager, so the window lists exactly the items already
 * checked.
 */
#include "UninstallFixture.h"
#include "UninstallWindowFixture.h"

#include "platform/workspace/WorkspaceIcons.h"
#include "support/SampleApps.h"
#include "support/ViewGrab.h"
#include "uninstall/UninstallContentView.h"
#include "uninstall/UninstallWindowController.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ambrix {
namespace {

// A generated application with the files it left behind, scanned for real and shown in the
// uninstall window; the picture is the demo's view of the uninstaller.
class SampleAppUninstall : public test::UninstallTree {};

TEST_F(SampleAppUninstall, FindsEveryRelatedFileAndShowsThem)
{
    test::SampleAppOptions options;
    options.count = 1;
    options.names = {QStringLiteral("Pixel Forge")};
    options.identifiers = {QStringLiteral("com.lumenworks.pixelforge")};
    const test::SampleAppSet set = test::makeSampleApps(paths.applicationsFolder, options);
    ASSERT_TRUE(set.ok()) << set.error.toStdString();
    const test::SampleApp& sample = set.apps.first();
    const QStringList related = test::writeSampleRelatedFiles(sample, paths.home);
    // The later size check relies on this count: eight related files plus the bundle give nine
    // items.
    ASSERT_EQ(related.size(), 8);

    AppUninstallManager manager(environment());
    const LaunchpadAppPtr app = test::UninstallWindowTest::makeApp(sample.name, sample.identifier, sample.path);
    const QList<AppUninstallItem> items = manager.scanItems(*app);
    QStringList found;
    for (const AppUninstallItem& item : items) {
        found.append(item.path());
    }
    // The bundle leads the scan result, ahead of every related file.
    EXPECT_EQ(found.first(), sample.path);
    for (const QString& path : related) {
        EXPECT_TRUE(found.contains(path)) << path.toStdString();
    }
    // With every related path present, this size check also rules out any extra item.
    EXPECT_EQ(found.size(), related.size() + 1);

    UninstallEnvironment environment = UninstallEnvironment::system();
    // Calls the same manager so the view's items can be compared with the scan above.
    environment.scan = [&](const AppIdentity& identity) { return manager.scanItems(identity); };
    // Runs the work at once on the calling thread, so after draining the main queue the content
    // view already holds the items.
    environment.runScan = [](std::function<void()> work) { work(); };
    UninstallWindowController controller(environment);
    const QImage icon = platform::IconProvider::shared().iconForFile(sample.path, 256).image;
    controller.show(app, icon);
    test::drainMainQueue();
    ASSERT_TRUE(controller.contentView());
    EXPECT_EQ(controller.contentView()->items().size(), items.size());
    test::saveGrab(*controller.window(), QStringLiteral("uninstall-sample-app"));
    controller.window()->close();
    // Delivers the deleteLater requests queued while closing, so the window's objects are freed
    // before the test ends.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace ambrix
