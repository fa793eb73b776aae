#pragma once

#include "app/IconAppearanceRule.h"
#include "app/NamedImage.h"

#include <QColor>
#include <QStringList>

#include <optional>

namespace ambrix {

// The application's named colours and images. Every value is made on its first use; images are
// drawn by code (AssetArtwork) rather than shipped as files. Main thread only.
//
// Colours: "FolderHighlight", "Highlight", "NewBadge", "Pro", "SearchGlassTint", "Window".
// Images: "Loading", "SearchEmpty", "MenuBarIcon", the application-icon variants "<Base><Form>"
// ("AmbrixLight", "ClassicDarkDark" …) and their previews "<Base><Form>Preview", where the preview of
// classicDark is that of classic.
class AssetCatalog {
public:
    AssetCatalog() = delete;

    // A named colour; none for an unknown name.
    static std::optional<QColor> color(const QString& name);
    // A named colour, or black for an unknown name.
    static QColor colorNamed(const QString& name);

    // An asset image; null when there is no asset of that name.
    static NamedImage image(const QString& name);
    static bool hasImage(const QString& name);
    static QStringList imageNames();

    // The lookup used for icon names: the asset image of that name, else the system symbol of that
    // name, else a null image.
    static NamedImage imageOrSymbol(const QString& name);

    // "Ambrix", "Brand", "Classic", "ClassicDark", "Rocket".
    static QString appIconBaseName(AppIconType type);
    // The icon image of a variant in a form, e.g. "BrandDark".
    static QString appIconImageName(AppIconType type, AppIconSuffix suffix);
    // The preview shown by the icon picker, e.g. "RocketLightPreview"; classicDark shows classic.
    static QString appIconPreviewName(AppIconType type, AppIconSuffix suffix);
};

} // namespace ambrix
