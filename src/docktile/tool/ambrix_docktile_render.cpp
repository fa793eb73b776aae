// ambrix-docktile-render: loads the Dock tile plug-in the way the Dock would, hands it a tile and
// writes what the tile shows to a PNG. The plug-in reads the icon choice and the icon theme from
// the user's preferences folder ($XDG_CONFIG_HOME/Ambrix/Preferences), as it does in the Dock.
#include "platform/docktile/DockTileHost.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

using ambrix::platform::DockTileHost;
using ambrix::platform::HostedDockTile;

int main(int argc, char** argv)
{
    // With no platform chosen and no X11 or Wayland display, the tool falls back to the offscreen
    // platform so it can run headless. This has to happen before QGuiApplication is built, because
    // the platform is picked when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ambrix-docktile-render"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the Ambrix Dock tile to a PNG file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("The PNG file to write."));
    const QCommandLineOption plugInOption(QStringLiteral("library"), QStringLiteral("The plug-in library to load."),
                                          QStringLiteral("path"), QStringLiteral(AMBRIX_DOCKTILE_PLUGIN));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("The tile's side in pixels."),
                                        QStringLiteral("pixels"),
                                        QString::number(HostedDockTile::kDefaultSide));
    const QCommandLineOption versionOption(QStringLiteral("system-version"),
                                           QStringLiteral("The major system version the tile reports."),
                                           QStringLiteral("version"),
                                           QString::number(HostedDockTile::kDefaultSystemMajorVersion));
    const QCommandLineOption iconOption(QStringLiteral("app-icon"),
                                        QStringLiteral("The application's own icon, shown when the plug-in sets none."),
                                        QStringLiteral("image"));
    parser.addOptions({plugInOption, sizeOption, versionOption, iconOption});
    parser.process(app);

    const QStringList outputs = parser.positionalArguments();
    // There must be exactly one output path. showHelp prints the usage and ends the process with
    // code 2, so nothing below runs.
    if (outputs.size() != 1) {
        parser.showHelp(2);
    }
    bool sizeOk = false;
    const int side = parser.value(sizeOption).toInt(&sizeOk);
    bool versionOk = false;
    const int version = parser.value(versionOption).toInt(&versionOk);
    // A side must parse and lie within 16 to 2048, so --size 8 or --size abc exits with 2. The
    // version only has to parse.
    if (!sizeOk || side < 16 || side > 2048 || !versionOk) {
        std::fprintf(stderr, "ambrix-docktile-render: bad --size or --system-version\n");
        return 2;
    }

    DockTileHost host;
    QString error;
    // Code 1 marks a failure at run time, as opposed to 2 for bad usage.
    if (!host.load(parser.value(plugInOption), &error)) {
        std::fprintf(stderr, "ambrix-docktile-render: %s\n", qPrintable(error));
        return 1;
    }
    // The tile is square, side by side pixels, and reports the given major version, which decides
    // whether the plug-in tries the "-27" images first.
    auto tile = host.serve(QSize(side, side), version);
    if (parser.isSet(iconOption)) {
        const QImage icon(parser.value(iconOption));
        if (icon.isNull()) {
            std::fprintf(stderr, "ambrix-docktile-render: cannot read %s\n", qPrintable(parser.value(iconOption)));
            return 1;
        }
        tile->setApplicationIcon(icon);
    }
    // Lets events that are already queued, such as signal deliveries to the plug-in, run before
    // the tile's picture is taken.
    QCoreApplication::processEvents();
    const bool saved = DockTileHost::savePng(*tile, outputs.first());
    // The host is stopped whether or not the save worked; the exit code is chosen only afterwards.
    host.stop();
    if (!saved) {
        std::fprintf(stderr, "ambrix-docktile-render: cannot write %s\n", qPrintable(outputs.first()));
        return 1;
    }
    return 0;
}
