#pragma once

#include "app/NamedImage.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace ambrix {

class ImageView;

// What the status placard shows.
class StatusViewType {
public:
    enum class Kind { custom, loading, searchNoResult, noPermission, networkError };

    static StatusViewType custom(QString iconName, QString title, QString message = {});
    static StatusViewType loading() { return StatusViewType(Kind::loading); }
    static StatusViewType searchNoResult() { return StatusViewType(Kind::searchNoResult); }
    static StatusViewType noPermission() { return StatusViewType(Kind::noPermission); }
    static StatusViewType networkError() { return StatusViewType(Kind::networkError); }

    Kind kind() const { return kind_; }
    // An asset image name, else a system symbol name.
    QString iconName() const;
    QString title() const;
    // Carried by custom placards, never shown.
    QString message() const { return message_; }
    // The tint of the icon: white at 0.6 for the permission and network placards drawn from a
    // system symbol; none otherwise.
    std::optional<QColor> iconTint() const;

    // Equal by case, and for custom placards by all three strings.
    friend bool operator==(const StatusViewType& a, const StatusViewType& b);

private:
    explicit StatusViewType(Kind kind) : kind_(kind) {}

    Kind kind_;
    QString iconName_;
    QString title_;
    QString message_;
};

// Where the image and the title go, in y-up coordinates of the view's bounds.
struct StatusViewLayout {
    qreal blockHeight = 0;
    qreal blockTop = 0;
    QRectF imageFrame;
    QRectF labelFrame;
};

// The placard in the middle of the launcher in place of its pages: a 120-point icon with one line
// of title under it, centred as one block.
class StatusView : public QWidget {
    Q_OBJECT

public:
    explicit StatusView(const StatusViewType& type, QWidget* parent = nullptr);

    static constexpr qreal imageSide = 120.0;
    static constexpr qreal imageLabelGap = 16.0;

    // The layout rule. The label keeps its natural width, at least 1 and at most the bounds'
    // width, and its natural height.
    static StatusViewLayout layoutFor(const QSizeF& bounds, const QSizeF& labelNaturalSize);

    const StatusViewType& type() const { return type_; }
    // Stores the type; nothing changes on screen until applyType().
    void setType(const StatusViewType& type) { type_ = type; }
    void applyType();

    ImageView* imageView() const { return imageView_; }
    QLabel* titleLabel() const { return titleLabel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    ImageView* imageView_;
    QLabel* titleLabel_;
    StatusViewType type_;
    QString fullTitle_;
};

} // namespace ambrix
