#include "preferences/AppsTabView.h"

#include "preferences/SettingsRows.h"

#include <QVBoxLayout>

namespace ambrix {

AppsTabView::AppsTabView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AppsTabView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new CustomForm(this);
    form->addSection();
    layout->addWidget(form);
    setMaximumHeight(540);
}

} // namespace ambrix
