#pragma once

// A copy of the built Dock tile plug-in in a bundle folder of the test's own, whose Resources/
// the tests fill with images of their choosing, loaded once per test executable through the host.
// Each image a test puts there is one flat colour, so a tile's content tells which image it shows.

#include "platform/defaults/UserDefaults.h"
#include "platform/docktile/DockTileHost.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

namespace ambrix::test {

class DockTileBundle {
public:
    // The loaded copy; a test that cannot load it fails.
    static DockTileBundle& shared()
    {
        static auto* bundle = new DockTileBundle;
        return *bundle;
    }

    platform::DockTileHost& host() { return *host_; }
    bool loaded() const { return loaded_; }
    QString loadError() const { return error_; }
    QString resources() const { return folder_ + QStringLiteral("/Resources"); }

    static QColor colorFor(const QString& imageName)
    {
        const QByteArray hash = QCryptographicHash::hash(imageName.toUtf8(), QCryptographicHash::Sha256);
        return QColor(quint8(hash[0]), quint8(hash[1]), quint8(hash[2]));
    }

    // A flat image of the name's own colour.
    void putImage(const QString& name) const
    {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colorFor(name));
        ASSERT_TRUE(image.save(resources() + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
    void putImages(const QStringList& names) const
    {
        for (const QString& name : names) {
            putImage(name);
        }
    }
    // The images the project ships, from the built bundle.
    void putShippedImages() const
    {
        const QDir shipped(QFileInfo(QStringLiteral(AMBRIX_DOCKTILE_PLUGIN)).absolutePath() + QStringLiteral("/Resources"));
        for (const QString& file : shipped.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            QFile::copy(shipped.filePath(file), resources() + QLatin1Char('/') + file);
        }
    }
    void clearImages() const
    {
        QDir folder(resources());
        for (const QString& file : folder.entryList(QDir::Files)) {
            folder.remove(file);
        }
    }

    // The name of the test image a tile shows; empty for no content (the application's own icon),
    // "?" for a picture that is none of them.
    static QString shownImage(const platform::DockTile& tile, const QStringList& candidates)
    {
        const QImage content = tile.contentImage();
        if (content.isNull()) {
            return {};
        }
        const QColor shown = content.pixelColor(content.width() / 2, content.height() / 2);
        for (const QString& name : candidates) {
            if (colorFor(name).rgb() == shown.rgb()) {
                return name;
            }
        }
        return QStringLiteral("?");
    }

    // The stored icon choice in the application's suite; none removes it.
    static void setAppIcon(const std::optional<QVariant>& value)
    {
        auto& suite = platform::UserDefaults::domain(QStringLiteral("app.veltrano.Ambrix"));
        if (value) {
            suite.setObject(QStringLiteral("AppIcon"), *value);
        } else {
            suite.remove(QStringLiteral("AppIcon"));
        }
    }
    // The global icon theme; none removes it.
    static void setIconTheme(const std::optional<QVariant>& value)
    {
        auto& global = platform::UserDefaults::domain(platform::UserDefaults::globalDomain());
        if (value) {
            global.setObject(QStringLiteral("AppleIconAppearanceTheme"), *value);
        } else {
            global.remove(QStringLiteral("AppleIconAppearanceTheme"));
        }
    }

private:
    DockTileBundle() : host_(new platform::DockTileHost)
    {
        folder_ = makeTempDir(QStringLiteral("AmbrixDockTile.docktile"));
        QDir().mkpath(resources());
        const QString library = folder_ + QStringLiteral("/AmbrixDockTile.so");
        if (!QFile::copy(QStringLiteral(AMBRIX_DOCKTILE_PLUGIN), library)) {
            error_ = QStringLiteral("cannot copy the plug-in");
            return;
        }
        loaded_ = host_->load(library, &error_);
    }

    // Never deleted: the plug-in stays loaded for the life of the process.
    platform::DockTileHost* host_;
    QString folder_;
    QString error_;
    bool loaded_ = false;
};

// Every test starts with no tile served, no stored choice or theme and no images.
class DockTileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle().loaded()) << bundle().loadError().toStdString();
        bundle().clearImages();
        DockTileBundle::setAppIcon(std::nullopt);
        DockTileBundle::setIconTheme(std::nullopt);
    }
    void TearDown() override
    {
        if (bundle().loaded()) {
            bundle().host().stop();
        }
    }

    static DockTileBundle& bundle() { return DockTileBundle::shared(); }
    static platform::DockTilePlugIn& plugIn() { return *bundle().host().plugIn(); }

    static const QStringList& sixImages()
    {
        static const QStringList names = {QStringLiteral("BrandLight"),   QStringLiteral("BrandDark"),
                                          QStringLiteral("ClassicLight"), QStringLiteral("ClassicDark"),
                                          QStringLiteral("RocketLight"),  QStringLiteral("RocketDark")};
        return names;
    }
    static QStringList allNames()
    {
        QStringList names = sixImages();
        for (const QString& name : sixImages()) {
            names << name + QStringLiteral("-27");
        }
        return names;
    }
};

} // namespace ambrix::test
