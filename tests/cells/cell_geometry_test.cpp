/*
 * Checks the pure layout arithmetic of cell tiles against hand-worked numbers. It covers rounding
 * to whole device pixels, how the tile, title and editor frames stack in a cell, and the title's
 * hit area. It also covers the drag threshold and grab offset, the app and folder tile tables, the
 * folder preview slots, badge sizing and the random jiggle draws. Frames from cellFrames,
 * folderTileGeometry and folderPreviewFrame are y-up, measured from the cell's bottom edge, so the
 * tile's y is larger than the title's. Each test calls the functions directly with literal inputs;
 * only the jiggle test keeps state, a seeded generator.
 */
#include "cells/CellGeometry.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using namespace ambrix;
namespace G = ambrix::CellGeometry;

TEST(CellGeometryTest, RoundsHalvesAwayFromZero)
{
    EXPECT_EQ(G::roundHalfAwayFromZero(30.5), 31);
    EXPECT_EQ(G::roundHalfAwayFromZero(-0.5), -1);
    EXPECT_EQ(G::roundHalfAwayFromZero(-24.5), -25);
    EXPECT_EQ(G::roundHalfAwayFromZero(2.4999), 2);
    // pixelRounded scales to pixels, rounds halves away from zero and scales back: −12.25 × 2 =
    // −24.5 → −25 → −12.5, and 19.44 × 2 = 38.88 → 39 → 19.5.
    EXPECT_DOUBLE_EQ(G::pixelRounded(-12.25, 2), -12.5);
    EXPECT_DOUBLE_EQ(G::pixelRounded(19.44, 2), 19.5);
}

TEST(CellGeometryTest, CellFramesStackTheTileOverTheLabel)
{
    // A cell of 120 × 150 with a 100-point tile and a 16-point label line: label area 24, inset 13.
    const G::CellFrames frames = G::cellFrames(QSizeF(120, 150), 100, 15.2);
    // The label area is the line plus 8 (16 + 8 = 24), and the inset splits what is left of the
    // height evenly: (150 − 100 − 24) / 2 = 13.
    EXPECT_EQ(frames.labelHeight, 24);
    EXPECT_EQ(frames.inset, 13);
    EXPECT_EQ(frames.tile, QRectF(10, 37, 100, 100));
    EXPECT_EQ(frames.title, QRectF(6, 17, 108, 16));
    EXPECT_EQ(frames.editor, QRectF(6, 13, 108, 24));

    // Too small for tile and label: no inset; a cell narrower than 12 points has no title width.
    const G::CellFrames small = G::cellFrames(QSizeF(10, 50), 100, 16);
    EXPECT_EQ(small.inset, 0);
    EXPECT_EQ(small.title.width(), 0);
    // The tile keeps its full side even when it overflows: centred across at (10 − 100) / 2 = −45,
    // and still on top of the 24-point label area.
    EXPECT_EQ(small.tile, QRectF(-45, 24, 100, 100));
}

TEST(CellGeometryTest, TitleTextFrameAndItsHitArea)
{
    const QRectF title(6, 17, 108, 16);
    // 40.2 points of text take 41 whole points, centred on the title's middle at 6 + 108 / 2 = 60,
    // so the frame starts at 60 − 20.5 = 39.5 with the title's y and height.
    EXPECT_EQ(G::titleTextFrame(title, 40.2, false), QRectF(39.5, 17, 41, 16));
    // A title wider than the layer is as wide as the layer.
    EXPECT_EQ(G::titleTextFrame(title, 500, false), title);
    EXPECT_TRUE(G::titleTextFrame(title, 0, true).isNull());

    const QRectF text(39.5, 17, 41, 16);
    // Points just inside and outside the hit margins: hits within 6 points to either side and 2
    // above or below, misses at 6.5 across or 2.5 up or down, so the margins lie between those
    // pairs.
    struct Row {
        QPointF point;
        bool hit;
    } rows[] = {
        {{39.5 - 5, 25}, true},  {{39.5 - 7, 25}, false}, {{80.5 + 6, 25}, true}, {{80.5 + 6.5, 25}, false},
        {{60, 17 - 2}, true},    {{60, 17 - 2.5}, false}, {{60, 33 + 2}, true},   {{60, 33 + 3}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(G::titleHit(text, row.point), row.hit) << row.point.x() << "," << row.point.y();
    }
    EXPECT_FALSE(G::titleHit(QRectF(), QPointF(0, 0)));
}

TEST(CellGeometryTest, DragStartsAtFourPoints)
{
    const QPointF start(50, 50);
    // The threshold is on straight-line distance, not on each axis: (2.7, 2.8) moves √(7.29 +
    // 7.84) ≈ 3.89, under 4, while exactly 4.0 along one axis is enough.
    EXPECT_FALSE(G::startsDrag(start, start + QPointF(3.9, 0)));
    EXPECT_TRUE(G::startsDrag(start, start + QPointF(4.0, 0)));
    EXPECT_FALSE(G::startsDrag(start, start + QPointF(2.7, 2.8))); // 3.89
    EXPECT_TRUE(G::startsDrag(start, start + QPointF(0, -4.0)));

    const QRectF tile(10, 20, 100, 100);
    EXPECT_EQ(G::dragGrabOffset(tile, std::nullopt), QPointF(50, 50));
    EXPECT_EQ(G::dragGrabOffset(tile, QPointF(30, 45)), QPointF(20, 25));
    // A point outside the tile is clamped into it: (5 − 10, 130 − 20) = (−5, 110) becomes (0,
    // 100).
    EXPECT_EQ(G::dragGrabOffset(tile, QPointF(5, 130)), QPointF(0, 100));
}

TEST(CellGeometryTest, AppTileTable)
{
    struct Row {
        qreal side;
        qreal iconSide;
        qreal radius;
        qreal button;
        qreal buttonY;
    } rows[] = {
        {100, 81, 31, 24, 71.2},
        {40, 32, 12, 12, 25.6},
        {60, 48, 18, 14, 43.2},
        {300, 243, 92, 24, 271.2},
    };
    for (const Row& row : rows) {
        // The rows fit buttonFrame.y = side − 1.2 × buttonEdge (100 − 28.8 = 71.2, 40 − 14.4 =
        // 25.6), and the button edge stays at 24 from 100 to 300.
        const auto geometry = G::appTileGeometry(QSizeF(row.side, row.side));
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->iconSide, row.iconSide) << row.side;
        EXPECT_EQ(geometry->cornerRadius, row.radius) << row.side;
        EXPECT_EQ(geometry->buttonEdge, row.button) << row.side;
        EXPECT_NEAR(geometry->buttonFrame.y(), row.buttonY, 1e-9) << row.side;
        EXPECT_EQ(geometry->buttonFrame.x(), 0);
    }
    EXPECT_FALSE(G::appTileGeometry(QSizeF(0, 100)));
    EXPECT_FALSE(G::appTileGeometry(QSizeF(100, -1)));
}

TEST(CellGeometryTest, FolderTileTable)
{
    struct Row {
        QSizeF size;
        qreal glass;
        qreal radius;
        qreal highlightRadius;
        QRectF glassFrame;
    } rows[] = {
        {{100, 100}, 81, 21, 31, {9, 9, 81, 81}}, // 30.5 rounds away from zero
        {{10, 10}, 8, 4, 5, {1, 1, 8, 8}},
        {{120, 100}, 81, 21, 31, {19, 9, 81, 81}},
    };
    for (const Row& row : rows) {
        // The glass follows the shorter side, so 120 × 100 gets the same 81-point glass as 100 ×
        // 100, centred with the offset floored: (120 − 81) / 2 = 19.5 → 19.
        const auto geometry = G::folderTileGeometry(row.size);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->glassSide, row.glass);
        EXPECT_EQ(geometry->glassCornerRadius, row.radius);
        EXPECT_EQ(geometry->highlightCornerRadius, row.highlightRadius);
        EXPECT_EQ(geometry->glassFrame, row.glassFrame);
    }
    EXPECT_FALSE(G::folderTileGeometry(QSizeF()));
}

TEST(CellGeometryTest, FolderPreviewsOnWholePixels)
{
    // Three 19.5-point icons with 2-point gaps span 62.5 of the 81-point glass, leaving 9.25 each
    // side; that is 18.5 pixels at scale 2, rounded away to 19, so the inset is 9.5, and the pitch
    // is icon plus gap, 21.5.
    const G::FolderPreviewGeometry at2 = G::folderPreviewGeometry(81, 2);
    EXPECT_EQ(at2.icon, 19.5);
    EXPECT_EQ(at2.gap, 2);
    EXPECT_EQ(at2.inset, 9.5);
    EXPECT_EQ(at2.pitch, 21.5);
    // Position 0 is top left (y-up: the highest row), 8 bottom right, 9 and later at the slot below.
    EXPECT_EQ(G::folderPreviewFrame(at2, 0, 2), QRectF(9.5, 52.5, 19.5, 19.5));
    EXPECT_EQ(G::folderPreviewFrame(at2, 2, 2), QRectF(52.5, 52.5, 19.5, 19.5));
    EXPECT_EQ(G::folderPreviewFrame(at2, 8, 2), QRectF(52.5, 9.5, 19.5, 19.5));
    // The hidden slot is one pitch below the bottom row in column 0: 9.5 − 21.5 = −12, outside the
    // glass.
    EXPECT_EQ(G::folderPreviewFrame(at2, 9, 2), QRectF(9.5, -12, 19.5, 19.5));
    EXPECT_EQ(G::folderPreviewFrame(at2, 11, 2), G::folderPreviewFrame(at2, 9, 2));
    EXPECT_EQ(G::folderPreviewOpacity(8), 1.0);
    EXPECT_EQ(G::folderPreviewOpacity(9), 0.0);

    // A glass whose hidden slot lands on a negative half pixel: −12.25 at scale 2 is −24.5 pixels,
    // which rounds away from zero to −25 (qRound would give −24).
    G::FolderPreviewGeometry odd{19.5, 2, 9.25, 21.5};
    EXPECT_EQ(G::folderPreviewFrame(odd, 9, 2).y(), -12.5);
}

TEST(CellGeometryTest, BadgeGeometry)
{
    EXPECT_EQ(G::badgeFrame(QRectF(0, 0, 100, 100)), QRectF(30, 30, 40, 40));
    // 0.4 × 81 = 32.4 centred on 40.5: the integral rectangle around it.
    EXPECT_EQ(G::badgeFrame(QRectF(0, 0, 81, 81)), QRectF(24, 24, 33, 33));
    EXPECT_TRUE(G::badgeFrame(QRectF()).isNull());
    EXPECT_EQ(G::safeBounds(QRectF(qQNaN(), qInf(), -5, qQNaN())), QRectF(0, 0, 0, 0));
    // Point sizes snap to whole pixels at the scale: 32.4 × 2 = 64.8 → 65 → 32.5, and 32.2 × 2 =
    // 64.4 → 64 → 32.
    EXPECT_EQ(*G::snappedBadgePointSize(32.4, 2), 32.5);
    EXPECT_EQ(*G::snappedBadgePointSize(32.2, 2), 32.0);
    EXPECT_FALSE(G::snappedBadgePointSize(0, 2));
    EXPECT_FALSE(G::snappedBadgePointSize(10, 0));
}

TEST(CellGeometryTest, JiggleDrawsStayInTheirRanges)
{
    using P = G::JiggleParameters;
    QRandomGenerator random(7);
    bool anglesDiffer = false;
    P first = P::draw(random);
    for (int i = 0; i < 500; ++i) {
        const P p = P::draw(random);
        EXPECT_GE(p.offset, P::minOffset);
        EXPECT_LE(p.offset, P::maxOffset);
        EXPECT_GE(p.angle, P::minAngle);
        EXPECT_LE(p.angle, P::maxAngle);
        EXPECT_GE(p.rotationDuration, P::minRotationDuration);
        EXPECT_LE(p.rotationDuration, P::maxRotationDuration);
        EXPECT_GE(p.bounce, P::minBounce);
        EXPECT_LE(p.bounce, P::maxBounce);
        EXPECT_GE(p.bounceDuration, P::minBounceDuration);
        EXPECT_LE(p.bounceDuration, P::maxBounceDuration);
        anglesDiffer = anglesDiffer || p.angle != first.angle;
    }
    EXPECT_TRUE(anglesDiffer);
}
