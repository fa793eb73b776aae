#include "app/ScreenHelpers.h"

#include <QGuiApplication>
#include <QScreen>

namespace ambrix {

QScreen* targetScreen()
{
    return QGuiApplication::primaryScreen();
}

} // namespace ambrix
