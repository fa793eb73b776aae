/*
 * A see-through container that fills no background of its own.
 */
#include "grid/FlippedView.h"

namespace ambrix {

FlippedView::FlippedView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

} // namespace ambrix
