#pragma once

#include <QWidget>

namespace ambrix {

// A plain container whose coordinates start at the top left with y growing downwards: the
// document of the grid's scroll sheet and of the opened folder, where cells are placed row by row
// from the top. (Qt widgets are laid out that way already; the type names the intent, and
// geometry computed in y-up terms must be converted before it is used in it.)
class FlippedView : public QWidget {
    Q_OBJECT

public:
    explicit FlippedView(QWidget* parent = nullptr);
};

} // namespace ambrix
