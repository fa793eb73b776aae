// Writes a folder of sample application bundles for manual runs, benchmarks and the demo:
//   make_sample_apps <folder> <count> [--seed N] [--no-icons] [--missing-info-plist N]
//                    [--nested N] [--symlinks N] [--duplicates N] [--list]
#include "support/SampleApps.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

bool readCount(const QString& text, int maximum, int* value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 0 || number > maximum) {
        return false;
    }
    *value = number;
    return true;
}

QString kindName(ambrix::test::SampleApp::Kind kind)
{
    using Kind = ambrix::test::SampleApp::Kind;
    switch (kind) {
    case Kind::regular: return QStringLiteral("regular");
    case Kind::missingInfoPlist: return QStringLiteral("missing-info-plist");
    case Kind::nested: return QStringLiteral("nested");
    case Kind::symlink: return QStringLiteral("symlink");
    case Kind::duplicate: return QStringLiteral("duplicate");
    }
    return {};
}

// The offscreen platform asks for a runtime folder that a command-line tool does not need.
void quietRuntimeWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) {
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    // Icons are drawn with fonts, which need a GUI application but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qInstallMessageHandler(quietRuntimeWarning);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("make_sample_apps"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes made-up application bundles into a folder."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder to write the bundles into."));
    parser.addPositionalArgument(QStringLiteral("count"), QStringLiteral("Number of regular bundles."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generated names and icons."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption noIcons(QStringLiteral("no-icons"), QStringLiteral("Write bundles without icons."));
    const QCommandLineOption missing(QStringLiteral("missing-info-plist"),
                                     QStringLiteral("Extra bundles without an Info.plist."), QStringLiteral("N"),
                                     QStringLiteral("0"));
    const QCommandLineOption nested(QStringLiteral("nested"), QStringLiteral("Helper bundles inside regular ones."),
                                    QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption symlinks(QStringLiteral("symlinks"),
                                      QStringLiteral("Symbolic links to regular bundles."), QStringLiteral("N"),
                                      QStringLiteral("0"));
    const QCommandLineOption duplicates(QStringLiteral("duplicates"),
                                        QStringLiteral("Older copies of regular bundles in \"Older Versions\"."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print kind, path, identifier and version of each bundle."));
    parser.addOptions({seed, noIcons, missing, nested, symlinks, duplicates, list});
    parser.process(app);

    QTextStream err(stderr);
    const QStringList positional = parser.positionalArguments();
    constexpr int kMaximum = 1000000;
    ambrix::test::SampleAppOptions options;
    bool seedOk = false;
    options.seed = parser.value(seed).toULongLong(&seedOk);
    if (positional.size() != 2 || !readCount(positional[1], kMaximum, &options.count) || !seedOk
        || !readCount(parser.value(missing), kMaximum, &options.missingInfoPlist)
        || !readCount(parser.value(nested), kMaximum, &options.nested)
        || !readCount(parser.value(symlinks), kMaximum, &options.symlinks)
        || !readCount(parser.value(duplicates), kMaximum, &options.duplicates)) {
        err << "usage: make_sample_apps <folder> <count> [--seed N] [--no-icons] [--missing-info-plist N]"
               " [--nested N] [--symlinks N] [--duplicates N] [--list]\n";
        return 2;
    }
    options.withIcons = !parser.isSet(noIcons);

    const ambrix::test::SampleAppSet set = ambrix::test::makeSampleApps(positional[0], options);
    if (!set.ok()) {
        err << "make_sample_apps: " << set.error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    if (parser.isSet(list)) {
        for (const ambrix::test::SampleApp& bundle : set.apps) {
            out << kindName(bundle.kind) << '\t' << bundle.path << '\t' << bundle.identifier << '\t'
                << bundle.shortVersion << '\n';
        }
    }
    out << "Made " << set.apps.size() << " sample bundles in " << set.folder << " (" << set.distinctIcons
        << " distinct icons)\n";
    return 0;
}
