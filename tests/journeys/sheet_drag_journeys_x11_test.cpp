// A tile carried on the scrolling sheet while the wheel scrolls it, through the real program and
// real X input (see JourneyFixture.h): the sheet turns no pages at its edges, so the wheel is the
// only way to carry a tile further than a screen. Every application has an icon of one flat colour
// of its own, so that the screen tells which application stands where.
#include "journeys/JourneyFixture.h"

#include "app/SettingsEnums.h"

#include <QtEndian>

using namespace ambrix::test::journeys;

namespace {

constexpr int applicationCount = 300;

// The flat colour of the icon of the application made `i`-th.
QRgb colourOf(int i)
{
    return qRgb(60 + (i % 20) * 9, 40 + (i / 20) * 12, 180);
}

// An icon file holding one picture of `size` pixels filled with `colour`.
QByteArray flatIcon(QRgb colour, int size = 128)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    const QByteArray png = SampleAppIcon::encodePng(image);
    QByteArray entry = SampleAppIcon::icnsType(size);
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(8 + png.size()), length.data());
    entry += length + png;
    QByteArray file("icns");
    qToBigEndian<quint32>(static_cast<quint32>(8 + entry.size()), length.data());
    return file + length + entry;
}

class SheetDragJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        SampleAppOptions options;
        options.names = appNames();
        options.count = applicationCount;
        options.iconSizes = {128};
        const SampleAppSet set = makeSampleApps(home_ + QStringLiteral("/Applications"), options);
        ASSERT_TRUE(set.ok()) << set.error.toStdString();
        ASSERT_EQ(set.apps.size(), applicationCount);
        for (int i = 0; i < applicationCount; ++i) {
            const SampleApp& app = set.apps[i];
            ASSERT_TRUE(writeFile(app.iconPath(), flatIcon(colourOf(i))));
            byColour_.insert(colourOf(i), app.name);
        }
        // The scrolling sheet from the first start.
        QVariantMap values;
        values.insert(QStringLiteral("IsFirstLaunch"), false);
        values.insert(QStringLiteral("ViewMode"), static_cast<int>(BrowsingStyleType::scroll));
        QFile file(settingsPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(platform::PropertyList::toXml(values));
    }

    // The application whose icon covers the point, if any.
    std::optional<QString> applicationAt(const QImage& image, QPoint p) const
    {
        // A flat patch of an icon's colour: the point and its neighbours alike.
        const QRgb colour = image.pixel(p) | 0xFF000000;
        for (const QPoint d : {QPoint(-3, 0), QPoint(3, 0), QPoint(0, -3), QPoint(0, 3)}) {
            if ((image.pixel(p + d) | 0xFF000000) != colour) {
                return std::nullopt;
            }
        }
        const auto found = byColour_.constFind(colour);
        return found != byColour_.cend() ? std::optional<QString>(*found) : std::nullopt;
    }

    // The icon nearest to `y` in the column of icons through x: its application and its centre.
    std::optional<std::pair<QString, QPoint>> iconNear(const QImage& image, int x, int y) const
    {
        std::optional<std::pair<QString, QPoint>> best;
        int first = -1;
        std::optional<QString> run;
        for (int at = 100; at <= 1000; ++at) {
            const std::optional<QString> app = applicationAt(image, {x, at});
            if (app != run || at == 1000) {
                if (run && at - first > 60) {
                    const QPoint centre(x, (first + at - 1) / 2);
                    if (!best || std::abs(centre.y() - y) < std::abs(best->second.y() - y)) {
                        best = std::pair(*run, centre);
                    }
                }
                run = app;
                first = at;
            }
        }
        return best;
    }

    static void wheelDown(int notches) { wheel(5, notches); }
    static void wheelUp(int notches) { wheel(4, notches); }
    static void wheel(int button, int notches)
    {
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(notches), QStringLiteral("--delay"),
                 QStringLiteral("40"), QString::number(button)});
        pause(400);
    }

    int placeOf(const QString& name) const { return static_cast<int>(namesOf(storedApps()).indexOf(name)); }

    QHash<QRgb, QString> byColour_;
};

// Press the first tile, carry it to the middle of the screen, turn the wheel 12 notches down with
// the button held, then move the pointer a few pixels or not at all, wait and release: while the
// button is held the gap is under the pointer, and the application is stored where the pointer
// was. The tile used to keep the spot from before the scroll: no gap opened under the pointer, and
// the drop went to the old gap, off screen.
TEST_F(SheetDragJourney, ATileCarriedWhileTheWheelScrollsTheSheetLandsUnderThePointer)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    ASSERT_TRUE(waitFor([this] { return storedApps().size() == applicationCount; }, 30000)) << "the scan was not stored";
    pause(1500);

    // Where 12 notches take the sheet: the tile whose icon is nearest the middle of the screen in
    // the fourth column, and the pointer in its right margin (the spot after it).
    const QPoint middle(960, 540);
    moveTo(middle);
    pause(200);
    wheelDown(12);
    pause(600);
    const QImage scrolled = screen();
    keep(scrolled, QStringLiteral("journey-sheet-wheel-scrolled"));
    const std::optional<std::pair<QString, QPoint>> under = iconNear(scrolled, middle.x(), middle.y());
    ASSERT_TRUE(under) << "no icon in the middle column after the wheel";
    const int slot = placeOf(under->first);
    ASSERT_GE(slot, 7 * 4) << "the wheel scrolled less than four rows: " << slot;
    const QPoint pointer(middle.x() + 90, under->second.y());
    wheelUp(40);
    pause(600);

    const struct {
        const char* name;
        QPoint moveAfterTheWheel;
    } cases[] = {
        {"a small move after the wheel", {4, 3}},
        {"no move after the wheel", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString carried = namesOf(storedApps()).value(0);
        press(cellCentre(0));
        carry(cellCentre(0), pointer, 600);
        wheelDown(12);
        if (!c.moveAfterTheWheel.isNull()) {
            moveTo(pointer + c.moveAfterTheWheel);
        }
        pause(1200);
        // The gap: where the tile under the pointer stood, nothing is drawn (the carried tile's
        // picture hangs to the right of it, at the pointer).
        const QImage held = screen();
        keep(held, QStringLiteral("journey-sheet-wheel-held"));
        EXPECT_FALSE(applicationAt(held, under->second)) << "a tile still stands where the gap should be";
        release();
        ASSERT_TRUE(waitFor([&] { return placeOf(carried) == slot; }, 5000))
            << carried.toStdString() << " is stored at " << placeOf(carried) << ", the pointer was over " << slot;
        ASSERT_TRUE(isRunning()) << log().toStdString();
        pause(800);
        const std::optional<QString> shown = applicationAt(screen(), under->second);
        EXPECT_EQ(shown.value_or(QString()), carried) << "the dropped tile is not shown under the pointer";
        wheelUp(40);
        pause(600);
    }
}

// Press the first tile, carry it down past the bottom of the screen (the pointer stops at its
// last row of pixels) and rest there, then carry it straight up in small steps into the left
// margin of a tile of the fourth row, wait and release: the gap opens under the pointer, and the
// application is stored there, as after the same drag that never reached the edge. The tile used
// to stay in the first gap it had opened on the way: the spots after it were all of the kind
// armed there.
TEST_F(SheetDragJourney, ATileCarriedBackFromTheBottomEdgeLandsUnderThePointer)
{
    ASSERT_TRUE(start()) << log().toStdString();
    ASSERT_TRUE(waitForGrid()) << log().toStdString();
    ASSERT_TRUE(waitFor([this] { return storedApps().size() == applicationCount; }, 30000)) << "the scan was not stored";
    pause(1500);

    // In the left margin of the tile at 23 (fourth row, third column). The carried tile follows
    // the pointer down and comes back from below: it goes before that tile, into its place, 23,
    // the one under the pointer.
    const QPoint pointer(645, 675);
    const int slot = 23;
    const struct {
        const char* name;
        int lowest;
    } cases[] = {
        {"without the edge", 960},
        {"after the bottom edge", 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString carried = namesOf(storedApps()).value(0);
        const QPoint from = cellCentre(0);
        press(from);
        // Down in small steps, drifting into the pointer's column on the way.
        const int bottom = std::min(c.lowest, 1079);
        for (int y = from.y() + 10; y <= c.lowest; y += 10) {
            const int x = from.x() + (pointer.x() - from.x()) * std::min(y - from.y(), bottom - from.y()) / (bottom - from.y());
            moveTo({x, y});
            pause(15);
        }
        pause(2000);
        for (int y = std::min(c.lowest, 1079) - 10; y > pointer.y(); y -= 10) {
            moveTo({pointer.x(), y});
            pause(30);
        }
        moveTo(pointer);
        pause(1500);
        keep(screen(), QStringLiteral("journey-sheet-edge-held"));
        release();
        EXPECT_TRUE(waitFor([&] { return placeOf(carried) == slot; }, 5000))
            << carried.toStdString() << " is stored at " << placeOf(carried) << ", the pointer was over " << slot;
        ASSERT_TRUE(isRunning()) << log().toStdString();
        pause(800);
    }
}

} // namespace
